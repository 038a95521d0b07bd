-- Neovim's start-up file for the README's picture (see editor_picture.py):
-- the repository's Vim files, the built kesp-db as the server, and, once the
-- diagnostics are in, completion opened on the plan's last, empty node line.
-- Writes KESP_PICTURE_READY when the completion menu is on screen.
vim.o.runtimepath = os.getenv('KESP_VIM_FILES') .. ',' .. vim.o.runtimepath
vim.g.kesp_path = os.getenv('KESP_DB')
vim.o.background = 'dark'
vim.o.termguicolors = true
vim.o.number = true
vim.o.signcolumn = 'yes'
vim.o.pumheight = 10
vim.o.completeopt = 'menuone,noinsert'
vim.o.shortmess = vim.o.shortmess .. 'cI'
vim.o.laststatus = 2
vim.o.swapfile = false
vim.cmd('syntax on')
vim.cmd('colorscheme desert')
vim.diagnostic.config({ severity_sort = true })
-- A quieter completion menu than the scheme's.
vim.cmd('highlight Pmenu guifg=#e0e0e0 guibg=#4a4a5a')
vim.cmd('highlight PmenuSel guifg=#1c1c1c guibg=#87afd7 gui=bold')
vim.cmd('highlight PmenuSbar guibg=#3a3a4a')
vim.cmd('highlight PmenuThumb guibg=#87afd7')
vim.cmd('highlight SignColumn guibg=NONE')
vim.cmd('filetype plugin on')

local ready = os.getenv('KESP_PICTURE_READY')
local function done(text)
  vim.fn.writefile({ text }, ready)
end

local function open_completion()
  local buffer = vim.api.nvim_get_current_buf()
  vim.api.nvim_win_set_cursor(0, { vim.api.nvim_buf_line_count(buffer), 0 })
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('A<C-x><C-o>', true, false, true), 'n', false)
  local tries = 0
  local timer = vim.loop.new_timer()
  timer:start(200, 100, vim.schedule_wrap(function()
    tries = tries + 1
    if vim.fn.pumvisible() == 1 then
      timer:stop()
      vim.defer_fn(function() done('menu') end, 300)
    elseif tries > 100 then
      timer:stop()
      done('no completion menu')
    end
  end))
end

vim.api.nvim_create_autocmd('VimEnter', {
  callback = function()
    local buffer = vim.api.nvim_get_current_buf()
    if vim.bo[buffer].filetype ~= 'kesp' then
      return done('filetype ' .. vim.bo[buffer].filetype)
    end
    if not vim.wait(15000, function() return #vim.diagnostic.get(buffer) >= 3 end, 50) then
      return done('no diagnostics')
    end
    open_completion()
  end,
})
