# Sourced by the checks that make a Debian root from this machine's own
# Debian mirror: defines host_uri.

# The first URI of a Debian source of this machine that lists SUITE, from
# deb822 .sources files and from one-line .list files.
host_uri() {
    local sources=() lists=() f
    for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && sources+=("$f"); done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && lists+=("$f"); done
    local uri=""
    if [ ${#sources[@]} -gt 0 ]; then
        uri=$(awk -v suite="$1" '
            function flush() {
                if (!done && deb && listed && enabled && uri != "") { print uri; done = 1 }
                deb = 0; listed = 0; enabled = 1; uri = ""
            }
            BEGIN { enabled = 1 }
            FNR == 1 || /^[[:space:]]*$/ { flush() }
            /^#/ { next }
            tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) listed = 1 }
            tolower($1) == "enabled:" { enabled = (tolower($2) != "no") }
            END { flush() }' "${sources[@]}")
    fi
    if [ -z "$uri" ] && [ ${#lists[@]} -gt 0 ]; then
        uri=$(awk -v suite="$1" '
            $1 == "deb" && !done {
                i = 2
                if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) { print $i; done = 1 }
            }' "${lists[@]}")
    fi
    echo "$uri"
}
