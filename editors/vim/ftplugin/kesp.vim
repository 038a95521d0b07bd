" Vim filetype plugin for kesp flight plans.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;%s comments=:;
let b:undo_ftplugin = 'setlocal commentstring< comments<'

" In Neovim, its own LSP client runs the plan language server, kesp-db lsp,
" when the program is found (g:kesp_path names another one). kesp looks for
" the database beside the plan, so there is one server per folder.
if has('nvim-0.5')
lua << EOF
local program = vim.g.kesp_path or 'kesp-db'
if vim.fn.executable(program) == 1 then
  local buffer = vim.api.nvim_get_current_buf()
  local folder = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buffer), ':p:h')
  -- Remembered by folder, since a server that has not answered yet is not
  -- among the active clients.
  local servers = vim.g.kesp_servers or {}
  local id = servers[folder]
  if not (id and vim.lsp.get_client_by_id(id)) then
    id = vim.lsp.start_client({ name = 'kesp', cmd = { program, 'lsp' }, root_dir = folder })
    servers[folder] = id
    vim.g.kesp_servers = servers
  end
  if id then
    vim.lsp.buf_attach_client(buffer, id)
  end
end
EOF
endif
