# shellcheck shell=bash
# Sourced by bench/process.sh and bench/startup.sh: the games a measure
# compares, and its table of figures over the runs.

# add_games [LABEL=]GAME_BINARY ...
# Appends each game to the arrays `labels` and `binaries`; a game without a
# label is named gameN, N counting the games given.
add_games() {
    local game count=0
    for game in "$@"; do
        count=$((count + 1))
        if [[ "$game" == *=* ]]; then
            labels+=("${game%%=*}")
            binaries+=("$(realpath "${game#*=}")")
        else
            labels+=("game$count")
            binaries+=("$(realpath "$game")")
        fi
    done
}

# summary FILE COLUMN: "min / median / max" of one column of a file of runs.
summary() {
    awk -v c="$2" '{print $c}' "$1" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

# table_head TITLE: the table's first two lines, one column for each label.
table_head() {
    local header="| $1 |" rule="| --- |" label
    for label in "${labels[@]}"; do
        header+=" $label |"
        rule+=" --- |"
    done
    echo "$header"
    echo "$rule"
}
