# The browser build's programs. `rulo` (from the shared main) is the headless game for node, reading the
# content and the data folder straight from the machine's file system; `rulo_web` is the page's game.
# Node has a fetch() that cannot read files, which 3.1.6 would take for the wasm: compile it synchronously.
target_link_options(rulo PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)
