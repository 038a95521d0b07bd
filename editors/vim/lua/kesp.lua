-- kesp plans in Neovim's own LSP client (0.7 and later), for the filetype
-- plugin: one `kesp-db lsp` for the plans of one folder and database, the
-- buffer's completion, hover, formatting and code actions through it, and
-- one word to the user when the program or the database is not there.
local M = {}

-- What the user has been told this session, so that it is said once.
local told = {}

local function tell_once(what, message)
  if told[what] then
    return
  end
  told[what] = true
  -- After the plan is on screen, so that the message is not overwritten.
  vim.schedule(function()
    vim.notify(message, vim.log.levels.WARN)
  end)
end

-- b:kesp_database, else g:kesp_database, as an absolute folder ('' for none).
local function database_setting(buffer)
  local ok, value = pcall(vim.api.nvim_buf_get_var, buffer, 'kesp_database')
  if not ok then
    value = vim.g.kesp_database
  end
  if type(value) ~= 'string' or value == '' then
    return ''
  end
  local folder = vim.fn.fnamemodify(value, ':p')
  return (folder:gsub('(.)/+$', '%1'))
end

-- Neovim's line shows the last diagnostic given for it: the most severe goes
-- last (the order kept among equals), so a note or hint never hides the error
-- it belongs to. The line shows the first line of a message only.
local function publish_diagnostics(err, result, ctx, config)
  if result and type(result.diagnostics) == 'table' then
    local order = {}
    for i, diagnostic in ipairs(result.diagnostics) do
      order[diagnostic] = i
      if diagnostic.code == 'no-database' then
        local plan = vim.uri_to_fname(result.uri)
        tell_once('database', 'kesp: no NODES.BIN and ROUTES.BIN beside ' .. plan
          .. ': put the simulator\'s files in ' .. vim.fn.fnamemodify(plan, ':h')
          .. ', or let g:kesp_database name their folder (kesp-db sample FOLDER makes a sample one)')
      end
    end
    table.sort(result.diagnostics, function(a, b)
      local sa, sb = a.severity or 1, b.severity or 1
      if sa ~= sb then
        return sa > sb
      end
      return order[a] < order[b]
    end)
  end
  return vim.lsp.handlers['textDocument/publishDiagnostics'](err, result, ctx, config)
end

local function first_line(diagnostic)
  return (diagnostic.message:gsub('[\r\n].*', ''))
end

local function on_init(client)
  local virtual_text = vim.diagnostic.config().virtual_text
  if virtual_text == false then
    return
  end
  virtual_text = type(virtual_text) == 'table' and vim.deepcopy(virtual_text) or {}
  virtual_text.format = virtual_text.format or first_line
  vim.diagnostic.config({ virtual_text = virtual_text }, vim.lsp.diagnostic.get_namespace(client.id))
end

local function client_of(buffer)
  for _, client in pairs(vim.lsp.buf_get_clients(buffer)) do
    if client.name == 'kesp' then
      return client
    end
  end
end

local function start(buffer, program)
  if not vim.api.nvim_buf_is_valid(buffer) then
    return
  end
  local folder = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buffer), ':p:h')
  local database = database_setting(buffer)
  -- Remembered by folder and database, since a server that has not answered
  -- yet is not among the active clients.
  local key = folder .. '\n' .. database
  local servers = vim.g.kesp_servers or {}
  local id = servers[key]
  if not (id and vim.lsp.get_client_by_id(id)) then
    id = vim.lsp.start_client({
      name = 'kesp',
      cmd = { program, 'lsp' },
      root_dir = folder,
      init_options = database ~= '' and { database = database } or nil,
      handlers = { ['textDocument/publishDiagnostics'] = publish_diagnostics },
      on_init = on_init,
    })
    servers[key] = id
    vim.g.kesp_servers = servers
  end
  if id then
    vim.lsp.buf_attach_client(buffer, id)
  end
end

-- Starts or joins the server for the plan in `buffer`; false when there is
-- no program to start. The start waits for the FileType autocommands to
-- end, so that one of the user's can still set b:kesp_database.
function M.attach(buffer)
  local program = vim.g.kesp_path or 'kesp-db'
  if vim.fn.executable(program) ~= 1 then
    tell_once('program', 'kesp: ' .. program .. ' not found, so plans are not checked as you type:'
      .. ' install kesp (kesp-db on the PATH), or let g:kesp_path name the kesp-db program')
    return false
  end
  vim.schedule(function()
    start(buffer, program)
  end)
  return true
end

-- 'formatexpr': the lines asked for take the server's layout. The server
-- formats the whole plan (a line's layout depends on the lines above it) and
-- keeps its lines, so line N of its text is the new line N; nothing outside
-- the range changes.
function M.formatexpr()
  if vim.tbl_contains({ 'i', 'R', 'ic', 'ix' }, vim.fn.mode()) then
    return 1 -- 'textwidth' while typing: Vim's own
  end
  local buffer = vim.api.nvim_get_current_buf()
  local client = client_of(buffer)
  if not client then
    return 1
  end
  local answer = client.request_sync('textDocument/formatting', {
    textDocument = vim.lsp.util.make_text_document_params(buffer),
    options = vim.lsp.util.make_formatting_params().options,
  }, 5000, buffer)
  if not answer or answer.err then
    vim.notify('kesp: the server did not format the plan: ' .. (answer and vim.inspect(answer.err) or 'no answer'),
      vim.log.levels.WARN)
    return 0
  end
  if not answer.result or #answer.result == 0 then
    return 0
  end
  local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
  local scratch = vim.api.nvim_create_buf(false, true)
  vim.bo[scratch].fileformat = vim.bo[buffer].fileformat
  vim.api.nvim_buf_set_lines(scratch, 0, -1, false, lines)
  vim.lsp.util.apply_text_edits(answer.result, scratch, client.offset_encoding)
  local formatted = vim.api.nvim_buf_get_lines(scratch, 0, -1, false)
  vim.api.nvim_buf_delete(scratch, { force = true })
  if #formatted == #lines + 1 and formatted[#formatted] == '' then
    table.remove(formatted)
  end
  if #formatted ~= #lines then
    vim.notify('kesp: the formatted plan has other lines than the plan; nothing changed', vim.log.levels.WARN)
    return 0
  end
  local last = math.min(vim.v.lnum + math.max(vim.v.count, 1) - 1, #lines)
  for line = vim.v.lnum, last do
    if formatted[line] ~= lines[line] then
      vim.api.nvim_buf_set_lines(buffer, line - 1, line, false, { formatted[line] })
    end
  end
  return 0
end

-- Only for the tests: what has been told is forgotten.
function M._forget_told()
  told = {}
end

return M
