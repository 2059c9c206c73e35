#!/usr/bin/env bash
# The installed kit, used as a door author uses it, with the examples and
# commands of the README and docs/writing-a-door.md as they are written:
#   install_test.sh STEP SOURCE_DIR BUILD_DIR CXX [FLAGS]
# STEP is one of
#   install         installs the kit from BUILD_DIR into BUILD_DIR/installed-kit;
#                   each header compiles on its own there
#   example         builds examples/greeter against it out of tree, then runs
#                   it with a scripted caller on a pipe
#   readme          the README's ten-line door, installed and built by the
#                   README's own commands (with HOME a folder of the test's)
#   writing-a-door  the door of docs/writing-a-door.md, with its CMakeLists.txt
#                   and with its one compiler command
#   subdirectory    configures the door project of docs/writing-a-door.md that
#                   takes the kit in with add_subdirectory: no tests, no
#                   GoogleTest
# FLAGS are added to every compile and link (the sanitizers, in that build).
set -euo pipefail

step=$1 src=$2 bin=$3 cxx=$4 flags=${5:-}
prefix=$bin/installed-kit
work=$bin/install-test/$step

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Configures and builds the CMake project in $1 against the installed kit.
build_project() {
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror $flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags"
    cmake --build "$2"
}

# The text of the first ```$3 block in the section "$2" of the page $1.
doc_block() {
    awk -v section="$2" -v lang="$3" '
        /^## / { in_section = ($0 == section) }
        in_section && !done && $0 == "```" lang { copying = 1; next }
        copying && $0 == "```" { copying = 0; done = 1 }
        copying { print }
    ' "$src/$1"
}

# The first command (an indented line) in the section "$2" of the page $1
# that holds the text $3.
doc_command() {
    awk -v section="$2" -v text="$3" '
        /^## / { in_section = ($0 == section) }
        in_section && /^    / && index($0, text) { sub(/^    /, ""); print; exit }
    ' "$src/$1"
}

# Runs a documented command in $work, as written, with FLAGS after it.
run_doc_command() {
    local what=$1 line=$2
    test -n "$line" || fail "no $what"
    echo "+ $line"
    (cd "$work" && bash -c "$line $flags") || fail "$what failed"
}

step_install() {
    rm -rf "$prefix"
    cmake --install "$bin" --prefix "$prefix"
    test -f "$prefix/include/tandrel/kit/door.h" || fail "no kit headers under include/tandrel"
    test -f "$prefix/lib/pkgconfig/tandrel.pc" || fail "no pkg-config file"
    test -x "$prefix/bin/tandrel-spy" || fail "no tandrel-spy"
    # Each installed header compiles on its own, from the installed tree.
    local h
    for h in $(cd "$prefix/include/tandrel" && find . -name '*.h'); do
        echo "#include \"${h#./}\"" |
            "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$prefix/include/tandrel" \
                -x c++ - || fail "$h does not compile on its own"
    done
}

step_example() {
    build_project "$src/examples/greeter" "$work/build"
    rm -rf "$work/run"
    mkdir -p "$work/run"
    cp "$src/examples/online/DOOR.SYS" "$work/run/"
    # The caller holds the line open until the door ends: T, the time
    # left, Enter; G, a guest line, Enter; Q, quit.
    local rc=0
    (
        cd "$work/run"
        mkfifo line
        timeout 60 "$work/build/greeter" DOOR.SYS <line >caller.txt 2>console.txt &
        local door=$!
        exec 3>line
        printf 'T\rGHello from the pipe\r\rq' >&3
        wait "$door"
    ) || rc=$?
    rm -f "$work/run/line"
    test "$rc" = 0 || fail "greeter ended with $rc, not 0"
    grep -q "THE GREETER" "$work/run/caller.txt" || fail "the caller saw no title"
    grep -q "minutes left today" "$work/run/caller.txt" || fail "the caller saw no time left"
    grep -q "Farewell" "$work/run/caller.txt" || fail "the caller saw no farewell"
    grep -q "Guest Marta Kowalczyk: Hello from the pipe" "$work/run/BBS.LOG" ||
        fail "the guest line is not in BBS.LOG"
}

step_readme() {
    local page=README.md section="## A door in ten lines"
    rm -rf "$work"
    mkdir -p "$work/home"
    doc_block $page "$section" cpp >"$work/hello.cpp"
    test -s "$work/hello.cpp" || fail "no door in the README"
    # The README installs the kit from build/ into $HOME/tandrel (after make,
    # which built BUILD_DIR here), then builds the door with pkg-config.
    ln -s "$bin" "$work/build"
    local install
    install=$(doc_command $page "$section" "cmake --install")
    export HOME=$work/home
    flags='' run_doc_command "the README's install command" "${install#make && }"
    test -f "$HOME/tandrel/lib/pkgconfig/tandrel.pc" || fail "the README's install put no kit in \$HOME/tandrel"
    run_doc_command "the README's compiler command" "$(doc_command $page "$section" "g++ ")"
    test -x "$work/hello" || fail "the README's compiler command made no hello"
}

step_writing-a-door() {
    local page=docs/writing-a-door.md
    rm -rf "$work"
    mkdir -p "$work"
    doc_block $page "## A door's first program" cpp >"$work/mydoor.cpp"
    doc_block $page "## A door's project" cmake >"$work/CMakeLists.txt"
    test -s "$work/mydoor.cpp" || fail "no door example in $page"
    test -s "$work/CMakeLists.txt" || fail "no CMakeLists.txt in $page"
    build_project "$work" "$work/build"

    export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    run_doc_command "the compiler command of $page" "$(doc_command $page "## A door's project" pkg-config)"
    test -x "$work/mydoor" || fail "the compiler command of $page made no mydoor"
    # The page says this build links the C++ runtime and ncurses as shared
    # libraries.
    local libs
    libs=$(ldd "$work/mydoor")
    grep -q 'libstdc++' <<<"$libs" || fail "the pkg-config build does not link the shared C++ runtime"
    grep -q 'libncurses' <<<"$libs" || fail "the pkg-config build does not link the shared ncurses"
}

step_subdirectory() {
    rm -rf "$work"
    mkdir -p "$work/project"
    # The page's project, with the kit's real path for its placeholder.
    doc_block docs/writing-a-door.md "## Taking the kit's source in" cmake |
        sed "s|/path/to/tandrel|$src|" >"$work/project/CMakeLists.txt"
    grep -q "add_subdirectory($src" "$work/project/CMakeLists.txt" ||
        fail "no add_subdirectory project in docs/writing-a-door.md"
    echo 'int main() {}' >"$work/project/mydoor.cpp"
    cmake -S "$work/project" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    if grep -q "tandrel_tests\|testdoor" "$work/build/build.ninja"; then
        fail "add_subdirectory builds the kit's tests"
    fi
}

"step_$step"
