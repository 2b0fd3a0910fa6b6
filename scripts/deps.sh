#!/bin/bash
# Makes sure the Debian packages that the build, the tests, the demo and the
# fuzzers need are present.  As root it installs what is missing; otherwise
# it names what is missing and fails.
#   scripts/deps.sh            everything the test command needs
#   scripts/deps.sh demo       only what building the demo shell needs
#   scripts/deps.sh fuzz       the clang toolchain of the fuzzers
set -euo pipefail

case "${1:-test}" in
    demo) packages=(cmake g++ make libcrypt-dev) ;;
    fuzz) packages=(cmake make clang libclang-rt-14-dev) ;;
    # rsyslog: the logger tests; openssh-*, telnet, inetutils-*: the demo
    # served over SSH and telnet; procps (pgrep, ps): the e2e scripts;
    # python3: the replay grammar's conversion; socat: the TCP clients of the
    # session server; doxygen: the API reference; dpkg-dev, file: the Debian
    # packages; groff-base: the manual page check; libcrypt-dev: the demo's
    # enable secret; valgrind: scripts/valgrind.sh; libtelnet-dev, libssh-dev:
    # the in-process telnet and SSH servers of examples/; iproute2 (ss):
    # their test's wait for a client's commands to be taken.
    test) packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev
                    libbenchmark-dev libvterm-dev tmux clang-tidy-14
                    clang-format-14 rsyslog openssh-server openssh-client
                    telnet inetutils-telnetd inetutils-inetd procps python3
                    socat doxygen dpkg-dev file groff-base libcrypt-dev
                    valgrind libtelnet-dev libssh-dev iproute2) ;;
    *) echo "usage: $0 [test|demo|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them (apt-get install ${missing[*]}) and run again" >&2
    exit 1
fi
echo "== installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
