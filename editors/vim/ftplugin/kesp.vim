" Vim filetype plugin for kesp flight plans.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;%s comments=:;
let b:undo_ftplugin = 'setlocal commentstring< comments< formatprg< makeprg< errorformat<'

" Without a language client too: gq lays the lines out as kesp-db fmt does
" ('formatprg'), and :make fills the quickfix list with the findings of
" kesp-db lint ('makeprg', 'errorformat'), on the NODES.BIN and ROUTES.BIN
" beside the plan, else in the folder of b:kesp_database or g:kesp_database.
" The place lines of lint's text are its findings and notes; the plan's
" line, the underline, the help and the summary are left out.
function! s:KespProgram() abort
  let program = get(g:, 'kesp_path', 'kesp-db')
  return program =~# '^[[:alnum:]_./+-]\+$' ? program : shellescape(program)
endfunction

function! s:KespMakeprg() abort
  let named = get(b:, 'kesp_database', get(g:, 'kesp_database', ''))
  let beside = glob(expand('%:p:h') . '/[Nn][Oo][Dd][Ee][Ss].[Bb][Ii][Nn]', 1, 1)
  " :make expands % and #: the folder's own stay as they are.
  let folder = type(named) != v:t_string || named ==# '' || !empty(beside)
        \ ? '%:p:h:S' : escape(shellescape(fnamemodify(named, ':p')), '%#')
  let &l:makeprg = s:KespProgram() . ' -C ' . folder . ' lint --color=never %:p:S'
endfunction

let &l:formatprg = s:KespProgram() . ' fmt -'
call s:KespMakeprg()
setlocal errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ %tote:\ %m,%+Gkesp-db:\ %m,%-G%.%#
" Once more when the plan is first shown, after the FileType autocommands
" that may set b:kesp_database.
augroup kesp_ftplugin
  autocmd! * <buffer>
  autocmd BufWinEnter <buffer> ++once call s:KespMakeprg()
augroup END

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
let b:undo_ftplugin .= ' | silent! autocmd! kesp_ftplugin * <buffer>'
