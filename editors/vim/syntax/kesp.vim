" Vim syntax file for kesp flight plans.
" Words are separated by blanks, tabs, commas and dashes; keywords are
" recognised as prefixes of a line, in any case, as kesp reads them.
if exists('b:current_syntax')
  finish
endif

syntax case ignore

" A node line: node name, radial, and text that kesp ignores. Defined first,
" so that the keyword lines below win where both match.
syntax match kespNode /^[ \t,-]*\zs[^ \t,;-][^ \t,-]*/ nextgroup=kespRadialSep
syntax match kespRadialSep /[ \t,-]\+/ contained nextgroup=kespRadial,kespBadRadial
" Any token where the radial stands is bad unless the valid pattern, defined
" after it, matches the same token: 1 to 3 digits, 0 to 359.
syntax match kespBadRadial /[^ \t,-]\+/ contained nextgroup=kespIgnored
syntax match kespRadial /\%(\d\d\=\|[0-2]\d\d\|3[0-5]\d\)\ze\%([ \t,-]\|$\)/ contained nextgroup=kespIgnored
syntax match kespIgnored /.\+/ contained

syntax match kespKeyword /^[ \t,-]*\zs\%(route\|report\)/ nextgroup=kespPairSep,kespAirport
syntax match kespPairSep /[ \t,-]\+/ contained nextgroup=kespAirport
syntax match kespAirport /\%(ABQ\|ATL\|BOS\|ORD\|CLE\|DFW\|DEN\|DTW\|IAH\|MCI\|LAS\|LAX\|MIA\|MSP\|MSY\|JFK\|PHL\|PHX\|PIT\|STL\|SLC\|SAN\|SFO\|SEA\|TPA\|IAD\)\ze\%([ \t,-]\|$\)/ contained nextgroup=kespPairSep

syntax match kespKeyword /^[ \t,-]*\zsdirect/
syntax match kespKeyword /^[ \t,-]*\zsairway/ nextgroup=kespAirwaySep
syntax match kespAirwaySep /[ \t,-]\+/ contained nextgroup=kespAirway
syntax match kespAirway /[^ \t,-]\+/ contained

syntax match kespComment /^[ \t,-]*;.*/

highlight default link kespKeyword Statement
highlight default link kespAirport Constant
highlight default link kespAirway Type
highlight default link kespNode Identifier
highlight default link kespRadial Number
highlight default link kespBadRadial Error
highlight default link kespIgnored Comment
highlight default link kespComment Comment

let b:current_syntax = 'kesp'
