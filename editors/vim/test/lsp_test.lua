-- kesp-db lsp in Neovim's own LSP client, started by the filetype plugin:
-- a plan on the sample database with an unknown node, an odd radial and a
-- stretch out of range. Run as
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
vim.cmd('filetype plugin on')
vim.g.kesp_path = os.getenv('KESP_DB')
local folder = os.getenv('KESP_FOLDER')
vim.fn.delete(folder, 'rf')
vim.fn.mkdir(folder, 'p')
vim.fn.system({ vim.g.kesp_path, 'sample', folder })

local plan = folder .. '/plan.txt'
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

local function run()
  vim.cmd('edit ' .. vim.fn.fnameescape(plan))
  local buffer = vim.api.nvim_get_current_buf()
  check(vim.bo.filetype == 'kesp', 'filetype ' .. vim.bo.filetype)
  if not check(vim.wait(10000, function() return #vim.diagnostic.get(buffer) >= 3 end, 50), 'no diagnostics') then
    return
  end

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

  -- Hover on ZDV shows its range.
  answers = vim.lsp.buf_request_sync(buffer, 'textDocument/hover',
    { textDocument = vim.lsp.util.make_text_document_params(buffer), position = { line = 8, character = 5 } }, 5000)
  local hover = ''
  for _, answer in pairs(answers or {}) do
    hover = answer.result and answer.result.contents.value or hover
  end
  check(hover:find('ZDV', 1, true) and hover:find('range %d+ nm'), 'hover: ' .. hover)

  -- The unknown name's quick fix, then formatting.
  check(vim.wait(5000, function() return #vim.diagnostic.get(buffer, { lnum = 2 }) > 0 end, 50), 'diagnostics after the edits')
  answers = vim.lsp.buf_request_sync(buffer, 'textDocument/codeAction', {
    textDocument = vim.lsp.util.make_text_document_params(buffer),
    range = { start = { line = 2, character = 5 }, ['end'] = { line = 2, character = 5 } },
    context = { diagnostics = {} },
  }, 5000)
  local fix
  for _, answer in pairs(answers or {}) do
    for _, action in ipairs(answer.result or {}) do
      if action.title:find('PRF', 1, true) and action.edit then
        fix = fix or action
      end
    end
  end
  if not check(fix, 'no quick fix naming PRF') then
    return
  end
  vim.lsp.util.apply_workspace_edit(fix.edit, 'utf-16')
  check(vim.api.nvim_buf_get_lines(buffer, 2, 3, false)[1] == '    PRF 246', 'after the fix: ' .. vim.api.nvim_buf_get_lines(buffer, 2, 3, false)[1])
  vim.lsp.buf.formatting_sync(nil, 5000)
  local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
  check(lines[1] == 'ROUTE ABQ-PHX' and lines[2] == '  DIRECT' and lines[4] == '  AIRWAY V185', 'formatted: ' .. vim.inspect(lines))
  vim.cmd('silent write')

  -- kesp files the plan without error.
  local output = vim.fn.system({ 'sh', '-c', 'cd "$1" && "$2" plan.txt 2>&1', 'sh', folder, os.getenv('KESP') })
  check(vim.v.shell_error == 0, 'kesp status ' .. vim.v.shell_error .. ': ' .. output)
  check(not output:find('kesp: ', 1, true), 'kesp error: ' .. output)
end

local ok, message = pcall(run)
check(ok, tostring(message))
for _, client in ipairs(vim.lsp.get_active_clients()) do
  client.stop()
end
if #failures == 0 then
  vim.cmd('qall!')
end
io.stderr:write(table.concat(failures, '\n') .. '\n')
vim.cmd('cquit!')
