" Vim filetype plugin for kesp flight plans.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;%s comments=:;
let b:undo_ftplugin = 'setlocal commentstring< comments<'

" In Neovim, its own LSP client runs the plan language server, kesp-db lsp,
" when the program is found (g:kesp_path names another one), with the
" database folder of b:kesp_database or g:kesp_database for plans that have
" none beside them. Completion (CTRL-X CTRL-O), K, gq and the code actions
" (:KespAction, <LocalLeader>a) then go through it.
if has('nvim-0.7') && luaeval('require("kesp").attach(_A)', bufnr(''))
  setlocal omnifunc=v:lua.vim.lsp.omnifunc formatexpr=v:lua.require'kesp'.formatexpr()
  command! -buffer -bar KespAction lua vim.lsp.buf.code_action()
  let b:undo_ftplugin .= ' omnifunc< formatexpr< | silent! delcommand -buffer KespAction'
  if !get(g:, 'no_plugin_maps', 0) && !get(g:, 'no_kesp_maps', 0)
    nnoremap <buffer> <silent> K <Cmd>lua vim.lsp.buf.hover()<CR>
    nnoremap <buffer> <silent> <LocalLeader>a <Cmd>KespAction<CR>
    let b:undo_ftplugin .= ' | silent! nunmap <buffer> K | silent! nunmap <buffer> <LocalLeader>a'
  endif
endif
