# A store library that links the language server's: a link up a layer.
set(libraries kesp_db_store kesp_lsp)
set(sources_kesp_db_store "src/companion/store/new_command.cpp")
set(links_kesp_db_store "kesp_lsp")
set(sources_kesp_lsp "src/companion/lsp/lsp_server.cpp")
set(links_kesp_lsp "")
