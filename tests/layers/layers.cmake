# The layers of the source folders: uses_FOLDER lists what a file in FOLDER
# may include, and what a library of FOLDER may link (include_layers.cmake,
# link_layers.cmake).
cmake_minimum_required(VERSION 3.21)

set(core platform output diagnostics text files database plan report driver)
set(shared companion companion/cli)
set(uses_platform platform)
set(uses_output platform output)
set(uses_diagnostics platform output diagnostics)
set(uses_text platform output text)
set(uses_files platform output text files)
set(base platform output diagnostics text files)
set(uses_database ${base} database)
set(uses_plan ${base} database plan)
set(uses_report ${base} database plan report)
set(uses_driver ${core})
set(uses_companion ${core} ${shared})
set(uses_companion/cli ${core} ${shared})
set(uses_companion/store ${core} ${shared} companion/store)
set(uses_companion/suggest ${core} ${shared} companion/suggest)
set(uses_companion/map ${core} ${shared} companion/map)
set(uses_companion/check ${core} ${shared} companion/suggest companion/check)
set(uses_companion/lsp ${core} ${shared} companion/check companion/store companion/suggest companion/map companion/lsp)
set(uses_companion/completion ${core} ${shared} companion/completion)
set(uses_companion/commands ${core} ${shared} companion/check companion/store companion/suggest companion/map
    companion/lsp companion/completion companion/commands)
# The browser's entry, at the top: it calls kesp and every part of kesp-db.
set(uses_web ${core} ${shared} companion/store companion/suggest companion/map companion/check companion/lsp
    companion/completion companion/commands web)
set(folders platform output diagnostics text files database plan report driver companion companion/cli companion/completion companion/store companion/suggest
    companion/map companion/check companion/lsp companion/commands web)
