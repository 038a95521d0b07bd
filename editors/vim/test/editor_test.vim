" The Vim files in a real editor: filetype detection, the options of the
" filetype plugin, the syntax groups, gq and :make through kesp-db without
" a language client, and in Neovim the start of the language server. Run by
" Neovim or Vim with no user set-up, KESP_DB naming the kesp-db program:
"   KESP_DB=... nvim --headless -u NONE -i NONE -S editor_test.vim
"   KESP_DB=... vim -N -u NONE -i NONE -es -S editor_test.vim
" Failures go to the error stream and the exit status is 1.

let s:vim_files = fnamemodify(expand('<sfile>:p'), ':h:h')
let s:example_plan = fnamemodify(s:vim_files, ':h:h') . '/examples/plan.txt'
let &runtimepath = s:vim_files . ',' . &runtimepath
filetype plugin on
syntax on

let s:folder = tempname()
call mkdir(s:folder, 'p')

" Opens a file in a fresh buffer; the filetype plugin and syntax run on it.
function! s:Open(path) abort
  let v:errmsg = ''
  execute 'silent edit! ' . fnameescape(a:path)
  call assert_equal('', v:errmsg, a:path . ': error while opening')
endfunction

function! s:Write(name, lines) abort
  let path = s:folder . '/' . a:name
  call writefile(a:lines, path)
  return path
endfunction

function! s:TestFiletypes() abort
  " name, lines, the filetype expected
  let cases = [
        \ ['route.txt', ['ROUTE ABQ-ATL', '  DIRECT', '    ABQ 90'], 'kesp'],
        \ ['commented.txt', ['; my plan', '', ' ,- ;another comment', '  report phx-las'], 'kesp'],
        \ ['prefix.txt', ['ROUTEABQ ATL'], 'kesp'],
        \ ['notes.txt', ['Things to pack', 'route 66 map'], 'text'],
        \ ['comment-only.txt', ['; ROUTE ABQ-ATL'], 'text'],
        \ ['plan.kesp', ['; anything at all'], 'kesp'],
        \ ['empty.kesp', [], 'kesp'],
        \ ['flight.pln', ['', "\t, Route abq atl"], 'kesp'],
        \ ['other.pln', ['DIRECT'], ''],
        \ ]
  for [name, lines, expected] in cases
    call s:Open(s:Write(name, lines))
    call assert_equal(expected, &filetype, name . ': filetype')
    if expected ==# 'kesp'
      call assert_equal(';%s', &commentstring, name . ': commentstring')
    endif
  endfor
  call s:Open(s:example_plan)
  call assert_equal('kesp', &filetype, 'examples/plan.txt: filetype')
  call assert_equal(';%s', &commentstring, 'examples/plan.txt: commentstring')
endfunction

" Checks the syntax group at the first column of a word on the line that
" begins (after indentation) with the given text.
function! s:CheckGroups(cases) abort
  for [line_text, word, group] in a:cases
    let line = search('^\s*\V' . escape(line_text, '\'), 'cw')
    call assert_notequal(0, line, 'no line ' . line_text)
    if line == 0
      continue
    endif
    let column = stridx(getline(line), word, indent(line)) + 1
    call assert_notequal(0, column, 'no ' . word . ' in ' . line_text)
    let name = synIDattr(synID(line, column, 1), 'name')
    call assert_equal(group, name, line_text . ': ' . word)
  endfor
endfunction

function! s:TestSyntax() abort
  call s:Open(s:example_plan)
  call s:CheckGroups([
        \ ['; Sample flight plan', 'Sample', 'kespComment'],
        \ ['ROUTE ABQ-PHX', 'ROUTE', 'kespKeyword'],
        \ ['ROUTE ABQ-PHX', 'PHX', 'kespAirport'],
        \ ['DIRECT', 'DIRECT', 'kespKeyword'],
        \ ['PRF 246', 'PRF', 'kespNode'],
        \ ['PRF 246', '246', 'kespRadial'],
        \ ['AIRWAY V185', 'V185', 'kespAirway'],
        \ ['REPORT PHX ABQ', 'ABQ', 'kespAirport'],
        \ ])
  call s:Open(s:Write('syntax.kesp', [
        \ '  ; a comment that names ROUTE ABQ-ATL',
        \ 'route abq,atl extra',
        \ '  direct',
        \ '    abq 90 ignored words',
        \ '  Airway V12',
        \ '    tcc 400',
        \ '    ATL 359',
        \ '    IAH-360',
        \ '    SEA,007',
        \ '    ZUN 090;',
        \ '    DFW 9a',
        \ 'REPORTATL-ABQ',
        \ 'ROUTE ABQ-XYZ',
        \ ]))
  call s:CheckGroups([
        \ ['; a comment', 'ROUTE', 'kespComment'],
        \ ['route abq', 'route', 'kespKeyword'],
        \ ['route abq', 'abq', 'kespAirport'],
        \ ['route abq', 'atl', 'kespAirport'],
        \ ['route abq', 'extra', ''],
        \ ['direct', 'direct', 'kespKeyword'],
        \ ['abq 90', 'abq', 'kespNode'],
        \ ['abq 90', '90', 'kespRadial'],
        \ ['abq 90', 'ignored', 'kespIgnored'],
        \ ['Airway', 'Airway', 'kespKeyword'],
        \ ['Airway', 'V12', 'kespAirway'],
        \ ['tcc 400', '400', 'kespBadRadial'],
        \ ['ATL 359', '359', 'kespRadial'],
        \ ['IAH-360', '360', 'kespBadRadial'],
        \ ['SEA,007', '007', 'kespRadial'],
        \ ['ZUN 090;', '090', 'kespBadRadial'],
        \ ['DFW 9a', '9a', 'kespBadRadial'],
        \ ['REPORTATL', 'REPORT', 'kespKeyword'],
        \ ['REPORTATL', 'ATL', 'kespAirport'],
        \ ['REPORTATL', 'ABQ', 'kespAirport'],
        \ ['ROUTE ABQ-XYZ', 'XYZ', ''],
        \ ])
endfunction

" Neovim starts "<g:kesp_path> lsp" for a plan, one server for the plans of
" one folder and database, and nothing when the program is not there. The
" stand-in server notes its arguments and the initialize request, answers it
" and then waits.
let s:fake_server = [
      \ '#!/bin/sh',
      \ 'echo "$@" >> "$0.args"',
      \ 'length=0',
      \ 'while IFS= read -r line; do',
      \ '  line=$(printf "%s" "$line" | tr -d "\r")',
      \ '  [ -z "$line" ] && break',
      \ '  case $line in Content-Length:*) length=${line#Content-Length: } ;; esac',
      \ 'done',
      \ 'body=$(head -c "$length")',
      \ 'printf "%s\n" "$body" >> "$0.init"',
      \ 'id=$(printf "%s" "$body" | sed -n "s/.*\"id\": *\([0-9]*\).*/\1/p")',
      \ 'reply="{\"jsonrpc\":\"2.0\",\"id\":$id,\"result\":{\"capabilities\":{}}}"',
      \ 'printf "Content-Length: %d\r\n\r\n%s" ${#reply} "$reply"',
      \ 'exec cat >/dev/null',
      \ ]

function! s:ClientNames() abort
  return luaeval('vim.tbl_map(function(c) return c.name end, vim.tbl_values(vim.lsp.buf_get_clients()))')
endfunction

function! s:TestLanguageServer() abort
  if !has('nvim')
    return
  endif
  let server = s:Write('fake-kesp-db', s:fake_server)
  call setfperm(server, 'rwx------')

  let g:kesp_path = s:folder . '/no-such-program'
  call s:Open(s:Write('no-server.kesp', ['ROUTE ABQ-ATL']))
  call assert_equal([], s:ClientNames(), 'a client without a program')

  " Two plans opened before the server has answered, then one elsewhere.
  let g:kesp_path = server
  call s:Open(s:Write('first.kesp', ['ROUTE ABQ-ATL']))
  call s:Open(s:Write('second.kesp', ['ROUTE ATL-ABQ']))
  call assert_true(luaeval('vim.wait(5000, function() return #vim.lsp.buf_get_clients() == 1 end)'), 'the second plan not attached')
  call assert_equal(['kesp'], s:ClientNames())
  call execute('buffer ' . fnameescape(s:folder . '/first.kesp'))
  call assert_equal(['kesp'], s:ClientNames(), 'the first plan')
  call assert_equal(1, luaeval('#vim.lsp.get_active_clients()'), 'one server for one folder')
  call assert_equal(['lsp'], readfile(server . '.args'))

  call mkdir(s:folder . '/elsewhere')
  call s:Open(s:Write('elsewhere/third.kesp', ['ROUTE SFO-SEA']))
  call assert_true(luaeval('vim.wait(5000, function() return #vim.lsp.get_active_clients() == 2 end)'), 'no server for another folder')

  " g:kesp_database, as an absolute folder, in the initialization options:
  " another server for the same folder.
  let g:kesp_database = s:folder . '/elsewhere/'
  call s:Open(s:Write('fourth.kesp', ['ROUTE SEA-SFO']))
  call assert_true(luaeval('vim.wait(5000, function() return #vim.lsp.get_active_clients() == 3 end)'), 'no server for the database')
  let init = map(readfile(server . '.init'), 'json_decode(v:val).params')
  call assert_equal(3, len(init))
  call assert_false(has_key(init[0], 'initializationOptions'), 'options without a database')
  call assert_equal({'database': s:folder . '/elsewhere'}, get(init[2], 'initializationOptions'))
  call assert_equal('v:lua.vim.lsp.omnifunc', &omnifunc)
  call assert_match('kesp', &formatexpr)
  call assert_match('hover', maparg('K', 'n'))
  call assert_equal(2, exists(':KespAction'))
  unlet g:kesp_path g:kesp_database
endfunction

" Without a language client: gq filters the lines through kesp-db fmt, and
" :make fills the quickfix list with lint's findings, each at its place,
" on the database beside the plan or the one the plan's settings name.
function! s:TestWithoutClient() abort
  call s:Open(s:Write('options.kesp', ['ROUTE ABQ-ATL']))
  call assert_equal('kesp-db fmt -', &formatprg)
  call assert_match('^kesp-db -C %:p:h:S lint --color=never %:p:S$', &makeprg)
  let program = $KESP_DB
  call assert_notequal('', program, 'KESP_DB is not set')
  if program ==# ''
    return
  endif
  call mkdir(s:folder . '/db')
  call mkdir(s:folder . '/away')
  call system(shellescape(program) . ' sample ' . shellescape(s:folder . '/db'))
  let g:kesp_path = program
  let plan = [
        \ 'route abq-phx',
        \ '  direct',
        \ '    prx 246',
        \ '  airway v185',
        \ '    sdyt 237',
        \ '    dci 238',
        \ 'ROUTE ABQ-PHX',
        \ '  DIRCT',
        \ '    PRF 246',
        \ ]

  " plan, what names the database: the quickfix list expected
  let found = [[3, 5, 'e', 'node PRX not found in database [unknown-node]'],
        \ [5, 10, 'w', 'odd radial 237 is stored as 236 [odd-radial]'],
        \ [7, 7, 'e', 'DIRCT may be a misspelt DIRECT (kesp: line 8: flight plan ABQ-PHX has no AIRWAYs!) [no-legs]'],
        \ [8, 3, 'n', 'replace DIRCT with DIRECT']]
  augroup kesp_test
    autocmd FileType kesp if expand('%:t') ==# 'named.kesp' | let b:kesp_database = s:folder . '/db' | endif
  augroup END
  let cases = [
        \ ['db/beside.kesp', found],
        \ ['away/named.kesp', found],
        \ ['away/none.kesp', []],
        \ ]
  for [name, expected] in cases
    let path = s:Write(name, plan)
    call s:Open(path)
    silent make!
    let entries = getqflist()
    let got = map(filter(copy(entries), 'v:val.lnum > 0'), '[v:val.lnum, v:val.col, v:val.type, v:val.text]')
    call assert_equal(expected, got, name . ': the quickfix list')
    call assert_equal(len(expected), len(filter(copy(entries), 'v:val.lnum > 0 && bufname(v:val.bufnr) ==# path')),
          \ name . ': the plan named')
    if empty(expected)
      " kesp-db's own message, and nothing else.
      call assert_equal(1, len(entries), name . ': ' . string(entries))
      call assert_match('^kesp-db: can''t open file NODES.BIN in ', get(get(entries, 0, {}), 'text', ''), name)
    endif
  endfor
  augroup kesp_test
    autocmd!
  augroup END

  " gq on two lines, then on all of them, through the filter.
  call s:Open(s:Write('db/format.kesp', plan))
  setlocal formatexpr=
  normal! gggqj
  call assert_equal(['ROUTE ABQ-PHX', '  DIRECT', '    prx 246'], getline(1, 3))
  normal! gggqG
  call assert_equal(['ROUTE ABQ-PHX', '  DIRECT', '    PRX 246', '  AIRWAY V185', '    SDYT 237', '    DCI 238',
        \ 'ROUTE ABQ-PHX', '    DIRCT', '    PRF 246'], getline(1, '$'))
  set nomodified
  unlet g:kesp_path
endfunction

try
  call s:TestFiletypes()
  call s:TestSyntax()
  call s:TestLanguageServer()
  call s:TestWithoutClient()
catch
  call add(v:errors, v:exception . ' at ' . v:throwpoint)
endtry

if empty(v:errors)
  qall!
endif
call writefile(v:errors, '/dev/stderr')
cquit!
