#!/bin/sh
# Files the bench plan into an empty ROUTES.BIN, so that the folder holds
# every route, as a simulator's ROUTES.BIN does, and keeps a copy of it.
#   bench/file_every_route.sh KESP FOLDER
set -e
cd "$2"
head -c 1352 /dev/zero > ROUTES.BIN
"$1" plan.txt 2>/dev/null || true
cp ROUTES.BIN routes-full.bin
