" kesp flight plans: any *.kesp file, and a .txt or .pln file whose first
" significant line (blank lines and ';' comments skipped, as kesp skips them)
" is a ROUTE or REPORT line. The check overrules the 'text' type of .txt.
function! s:KespIsPlan() abort
  " A plan says what it is within its first lines; a long text is not read.
  for line in getline(1, 200)
    if line =~# '^[ \t,-]*\%(;\|$\)'
      continue
    endif
    return line =~? '^[ \t,-]*\%(route\|report\)'
  endfor
  return 0
endfunction

autocmd BufNewFile,BufRead *.kesp setfiletype kesp
autocmd BufRead *.txt,*.pln if s:KespIsPlan() | set filetype=kesp | endif
