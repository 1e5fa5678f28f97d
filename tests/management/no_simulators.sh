#!/bin/sh
# The delivered programs and library carry no simulator: fails when a symbol of one (the terminal
# simulator and the enrolment devices' simulators live in namespace sim) is linked into a file given.
status=0
for file in "$@"; do
    if ! symbols=$(nm -C "$file"); then
        echo "cannot read the symbols of $file"
        exit 2
    fi
    if [ -z "$symbols" ]; then
        echo "$file has no symbols to check"
        exit 2
    fi
    found=$(printf '%s\n' "$symbols" | grep -E '(^|[^[:alnum:]_])sim::|Simulat')
    if [ -n "$found" ]; then
        echo "$file carries simulator code, for example:"
        printf '%s\n' "$found" | head -n 10
        status=1
    fi
done
exit $status
