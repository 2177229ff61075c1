#!/usr/bin/env bash
# Fails when a folder includes from one that comes after it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

layers=(core/src/{base,os,async,net,config,strip,capture,api,prices,wow,app}
    desktop/src/{manifest,shell,updater,tray})

status=0
for i in "${!layers[@]}"; do
    for later in "${layers[@]:i+1}"; do
        if grep -rn "^#include \"${later##*/}/" "${layers[i]}"; then status=1; fi
    done
done
((status == 0)) || fail "these includes run the wrong way"
