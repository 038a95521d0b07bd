-- kesp-db lsp in Neovim's own LSP client, started by the filetype plugin:
-- a plan with an unknown node, an odd radial and a stretch out of range, on
-- the sample database named by b:kesp_database; what the user is told when
-- there is no program or no database; and K, 'omnifunc', 'formatexpr' and
-- the code action mapping of the filetype plugin. Run as
--   KESP_DB=... KESP=... KESP_FOLDER=... nvim --headless -u NONE -i NONE -c 'luafile lsp_test.lua'
-- Failures go to the error stream and the exit status is 1.
local failures = {}
local function check(condition, message)
  if not condition then
    table.insert(failures, message)
  end
  return condition
end

local vim_files = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':p:h:h')
vim.o.runtimepath = vim_files .. ',' .. vim.o.runtimepath
vim.o.swapfile = false
vim.o.showmode = false
vim.o.shortmess = vim.o.shortmess .. 'c'
vim.cmd('filetype plugin on')
local folder = os.getenv('KESP_FOLDER')
vim.fn.delete(folder, 'rf')
vim.fn.mkdir(folder .. '/plans', 'p')
vim.fn.mkdir(folder .. '/elsewhere', 'p')
vim.fn.system({ os.getenv('KESP_DB'), 'sample', folder })

local told = {}
vim.notify = function(message)
  table.insert(told, message)
end

-- The plan is in a folder of its own; its database is named for it.
local plan = folder .. '/plans/plan.txt'
vim.fn.writefile({
  'route abq-phx',           -- 1
  '  direct',                -- 2
  '    prx 246',             -- 3: PRX is not a node (PRF is)
  '  airway v185',           -- 4
  '    sdyt 237',            -- 5: odd radial
  '    dci 238',             -- 6
  'ROUTE LAX-SFO',           -- 7
  '  DIRECT',                -- 8
  '    ZDV 320',             -- 9
  '  AIRWAY J42',            -- 10
  '    LZZ 308',             -- 11: out of range of ZDV
}, plan)

local function open(path, lines)
  if lines then
    vim.fn.writefile(lines, path)
  end
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  return vim.api.nvim_get_current_buf()
end

-- The floating windows open, and the text of each.
local function floats()
  local texts = {}
  for _, window in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(window).relative ~= '' then
      local buffer = vim.api.nvim_win_get_buf(window)
      table.insert(texts, table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, false), '\n'))
    end
  end
  return texts
end

-- The virtual text of a client's diagnostics on a line (from 0).
local function virtual_text(buffer, client, line)
  local namespace = vim.diagnostic.get_namespace(vim.lsp.diagnostic.get_namespace(client.id)).user_data.virt_text_ns
  local text = ''
  for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(buffer, namespace, { line, 0 }, { line, -1 }, { details = true })) do
    for _, chunk in ipairs(mark[4].virt_text or {}) do
      text = text .. chunk[1]
    end
  end
  return text
end

-- Told once: no program, then no database beside two plans.
local function check_told()
  local program = os.getenv('KESP_DB')
  vim.g.kesp_path = folder .. '/no-such-program'
  open(folder .. '/elsewhere/one.txt', { 'ROUTE ABQ-PHX' })
  open(folder .. '/elsewhere/two.txt', { 'ROUTE PHX-ABQ' })
  vim.wait(200, function() return #told > 0 end, 20)
  check(#told == 1 and told[1]:find('g:kesp_path', 1, true), 'told of the missing program once: ' .. vim.inspect(told))
  check(vim.bo.omnifunc == '' and vim.fn.maparg('K', 'n') == '', 'options without a program: ' .. vim.bo.omnifunc)
  told = {}
  vim.g.kesp_path = program
  for _, name in ipairs({ 'three.txt', 'four.txt' }) do
    local buffer = open(folder .. '/elsewhere/' .. name, { 'ROUTE ABQ-PHX' })
    check(vim.wait(5000, function() return #vim.diagnostic.get(buffer) > 0 end, 20), name .. ': no diagnostic')
  end
  vim.wait(200, function() return #told > 1 end, 20)
  check(#told == 1 and told[1]:find('no NODES.BIN and ROUTES.BIN beside ' .. folder .. '/elsewhere/three.txt', 1, true)
    and told[1]:find('g:kesp_database', 1, true), 'told of the missing database once: ' .. vim.inspect(told))
  told = {}
end

local function run()
  check_told()
  vim.cmd('autocmd FileType kesp let b:kesp_database = ' .. vim.fn.string(folder))
  local buffer = open(plan)
  check(vim.bo.filetype == 'kesp', 'filetype ' .. vim.bo.filetype)
  if not check(vim.wait(10000, function() return #vim.diagnostic.get(buffer) >= 3 end, 50), 'no diagnostics') then
    return
  end
  check(#told == 0, 'told with the database named: ' .. vim.inspect(told))
  check(vim.bo.omnifunc == 'v:lua.vim.lsp.omnifunc', 'omnifunc ' .. vim.bo.omnifunc)

  -- line (from 0), first column, text in the message
  local expected = {
    { 2, 4, 7, 'node PRX not found in database' },
    { 4, 9, 12, 'odd radial 237 is stored as 236' },
    { 10, 4, 7, 'out of VOR range between ZDV and LZZ for appx 73 nm' },
  }
  local diagnostics = vim.diagnostic.get(buffer)
  for _, want in ipairs(expected) do
    local found = false
    for _, d in ipairs(diagnostics) do
      if d.lnum == want[1] and d.col == want[2] and d.end_col == want[3] and d.message:find(want[4], 1, true) then
        found = true
        check(d.source == 'kesp', 'source ' .. tostring(d.source))
      end
    end
    check(found, 'no diagnostic at ' .. want[1] .. ':' .. want[2] .. ' "' .. want[4] .. '" among ' .. vim.inspect(diagnostics))
  end

  -- The line shows the error, not the hint given after it, nor the lines of
  -- the message below its first.
  local client = vim.lsp.buf_get_clients(buffer)[next(vim.lsp.buf_get_clients(buffer))]
  local function diagnostic(severity, message)
    local range = { start = { line = 2, character = 4 }, ['end'] = { line = 2, character = 7 } }
    return { range = range, severity = severity, source = 'kesp', message = message }
  end
  client.handlers['textDocument/publishDiagnostics'](nil, {
    uri = vim.uri_from_bufnr(buffer),
    diagnostics = { diagnostic(1, 'node PRX not found in database\nclosest: PRF'), diagnostic(4, 'PRF is the closest name') },
  }, { method = 'textDocument/publishDiagnostics', client_id = client.id, bufnr = buffer })
  local shown = virtual_text(buffer, client, 2)
  check(shown:find('node PRX not found in database', 1, true) and not shown:find('PRF', 1, true), 'on the line: ' .. shown)

  -- Completion on an empty node line after ZDV: the nodes in range first.
  vim.api.nvim_buf_set_lines(buffer, 9, 9, false, { '    ' })
  local answers = vim.lsp.buf_request_sync(buffer, 'textDocument/completion',
    { textDocument = vim.lsp.util.make_text_document_params(buffer), position = { line = 9, character = 4 } }, 5000)
  local items = {}
  for _, answer in pairs(answers or {}) do
    items = answer.result and answer.result.items or items
  end
  table.sort(items, function(a, b) return a.sortText < b.sortText end)
  check(#items > 10, 'completion items: ' .. #items)
  local seen_out = false
  local in_range = 0
  for _, item in ipairs(items) do
    if item.kind ~= 14 then
      local out = item.detail:find('out of range', 1, true) ~= nil
      if out then
        seen_out = true
      else
        check(not seen_out and item.detail:find('in range', 1, true), 'in range after out of range: ' .. item.label)
        in_range = in_range + 1
      end
    end
  end
  check(in_range > 0 and seen_out, 'both kinds of node offered: ' .. in_range)
  check(items[1] and items[1].detail:find('from ZDV', 1, true), 'the nearest first, from ZDV: ' .. vim.inspect(items[1]))
  vim.api.nvim_buf_set_lines(buffer, 9, 10, false, {})

  -- K on ZDV shows its range.
  vim.api.nvim_win_set_cursor(0, { 9, 5 })
  vim.cmd('normal K')
  check(vim.wait(5000, function() return #floats() > 0 end, 20), 'K: no hover window')
  local hover = table.concat(floats(), '\n')
  check(hover:find('ZDV', 1, true) and hover:find('range %d+ nm'), 'K: ' .. hover)
  for _, window in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(window).relative ~= '' then
      vim.api.nvim_win_close(window, true)
    end
  end

  -- The unknown name's quick fix, chosen among the code actions the mapping
  -- offers.
  check(vim.wait(5000, function() return #vim.diagnostic.get(buffer, { lnum = 2 }) > 0 end, 50), 'diagnostics after the edits')
  local offered = {}
  vim.ui.select = function(choices, options, on_choice)
    for i, choice in ipairs(choices) do
      local title = options.format_item(choice)
      table.insert(offered, title)
      if title:find('PRF', 1, true) then
        return on_choice(choice, i)
      end
    end
    on_choice(nil, nil)
  end
  vim.api.nvim_win_set_cursor(0, { 3, 5 })
  vim.cmd('normal \\a')
  local function line(number)
    return vim.api.nvim_buf_get_lines(buffer, number - 1, number, false)[1]
  end
  check(vim.wait(5000, function() return line(3) == '    PRF 246' end, 20),
    'after the fix: ' .. line(3) .. ', offered ' .. vim.inspect(offered))

  -- gq formats the lines it is given, and only those; gggqG all of them.
  vim.cmd('normal! gggqj')
  check(line(1) == 'ROUTE ABQ-PHX' and line(2) == '  DIRECT' and line(4) == '  airway v185',
    'gq on two lines: ' .. vim.inspect(vim.api.nvim_buf_get_lines(buffer, 0, 4, false)))
  vim.cmd('normal! gggqG')
  local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
  check(#lines == 11 and lines[4] == '  AIRWAY V185' and lines[5] == '    SDYT 237', 'formatted: ' .. vim.inspect(lines))
  vim.cmd('silent write')

  -- kesp files the plan without error.
  local output = vim.fn.system({ 'sh', '-c', 'cd "$1" && "$2" plans/plan.txt 2>&1', 'sh', folder, os.getenv('KESP') })
  check(vim.v.shell_error == 0, 'kesp status ' .. vim.v.shell_error .. ': ' .. output)
  check(not output:find('kesp: ', 1, true), 'kesp error: ' .. output)
  return buffer
end

local function finish()
  for _, client in ipairs(vim.lsp.get_active_clients()) do
    client.stop()
  end
  if #failures == 0 then
    vim.cmd('qall!')
  end
  io.stderr:write(table.concat(failures, '\n') .. '\n')
  vim.cmd('cquit!')
end

-- CTRL-X CTRL-O on an empty node line after ZDV, typed: the menu fills in
-- when the answer comes, so this runs from the editor's own loop.
local function complete(buffer)
  vim.o.completeopt = 'menuone,noinsert'
  vim.api.nvim_buf_set_lines(buffer, 9, 9, false, { '    ' })
  vim.api.nvim_win_set_cursor(0, { 10, 4 })
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('A<C-x><C-o>', true, false, true), 'n', false)
  local tries = 0
  local timer = vim.loop.new_timer()
  timer:start(50, 50, vim.schedule_wrap(function()
    tries = tries + 1
    local items = vim.fn.complete_info({ 'items' }).items
    if #items == 0 and tries < 200 then
      return
    end
    timer:stop()
    check(#items > 10 and vim.fn.mode() == 'i', 'omnifunc: ' .. #items .. ' items in mode ' .. vim.fn.mode())
    check(items[1] and items[1].menu:find('from ZDV', 1, true), 'omnifunc, the nearest first: ' .. vim.inspect(items[1]))
    finish()
  end))
end

local ok, result = pcall(run)
check(ok, tostring(result))
if ok and result then
  complete(result)
else
  finish()
end
