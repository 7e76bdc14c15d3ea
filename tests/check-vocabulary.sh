#!/usr/bin/env bash
# One thing, one name: the output is the 保存文件 and an input a 要合并的文件
# in every text a user reads, as the window's own captions and messages name
# them. Reads the product's names, each text table, the Chinese manual pages, the Windows
# installer and its readme, and the documents for the retired names.
# Usage: check-vocabulary.sh SOURCE_DIR
set -euo pipefail
cd "$1"

texts=(CMakeLists.txt core/messages.h form/texts.h cli/cli_texts.h packaging/deb/zh_CN/*.1
    packaging/windows/recjoin.nsi.in packaging/windows/readme.txt
    packaging/recjoin.desktop packaging/org.recjoin.recjoin.metainfo.xml README.md docs/*.md)
# Each retired name, and the name that stands for the same thing.
retired=(
    "输出文件:保存文件"
    "目标文件:保存文件"
    "结果文件:合并后的文件"
    "输入:要合并的文件 (or 键入, for typing)"
)

failed=0
for pair in "${retired[@]}"; do
    word=${pair%%:*}
    # grep's own status, not a pipeline's: 1 is "not found", which passes.
    status=0
    found=$(grep -nF -- "$word" "${texts[@]}") || status=$?
    if [ "$status" -gt 1 ]; then
        echo "FAILED: could not read the texts"
        exit 1
    fi
    if [ -n "$found" ]; then
        echo "FAILED: \"$word\" is retired; say ${pair#*:}:"
        echo "$found"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "vocabulary: ${#texts[@]} texts, no retired name"
exit "$failed"
