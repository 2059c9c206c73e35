#!/usr/bin/env bash
# The installed kit, used as a door author uses it:
#   install_test.sh STEP SOURCE_DIR BUILD_DIR CXX [FLAGS]
# STEP is one of
#   install       installs the kit from BUILD_DIR into BUILD_DIR/installed-kit;
#                 each header compiles on its own there
#   example       builds examples/greeter against it out of tree, then runs
#                 it with a scripted caller on a pipe
#   readme        builds the README's door example, with the README's
#                 CMakeLists.txt and with its one compiler command
#   subdirectory  configures a door project that takes the kit in with
#                 add_subdirectory: no tests, no GoogleTest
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

# The text of the first ```$1 block in the README's "Writing a door".
readme_block() {
    awk -v lang="$1" '
        /^## / { in_section = ($0 == "## Writing a door") }
        in_section && !done && $0 == "```" lang { copying = 1; next }
        copying && $0 == "```" { copying = 0; done = 1 }
        copying { print }
    ' "$src/README.md"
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
    rm -rf "$work"
    mkdir -p "$work"
    readme_block cpp >"$work/mydoor.cpp"
    readme_block cmake >"$work/CMakeLists.txt"
    test -s "$work/mydoor.cpp" || fail "no door example in the README"
    test -s "$work/CMakeLists.txt" || fail "no CMakeLists.txt in the README"
    build_project "$work" "$work/build"

    local line
    line=$(awk '/^## / { s = ($0 == "## Writing a door") } s && /pkg-config/ && /^    / { sub(/^    /, ""); print; exit }' \
        "$src/README.md")
    test -n "$line" || fail "no pkg-config compiler command in the README"
    echo "+ $line"
    (cd "$work" && PKG_CONFIG_PATH="$prefix/lib/pkgconfig" bash -c "$line $flags") ||
        fail "the README's compiler command failed"
    test -x "$work/mydoor" || fail "the README's compiler command made no mydoor"
}

step_subdirectory() {
    rm -rf "$work"
    mkdir -p "$work/project"
    cat >"$work/project/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.25)
project(subdoor LANGUAGES CXX)
add_subdirectory("$src" tandrel)
add_executable(subdoor door.cpp)
target_link_libraries(subdoor PRIVATE Tandrel::Tandrel)
END
    echo 'int main() {}' >"$work/project/door.cpp"
    cmake -S "$work/project" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    if grep -q "tandrel_tests\|testdoor" "$work/build/build.ninja"; then
        fail "add_subdirectory builds the kit's tests"
    fi
}

"step_$step"
