#!/usr/bin/env python3
"""Writes the replay workload: a router-like command language, the lines a
device replays through it, and the outcome each line must have.

Usage: gen_workload.py OUT_DIR [--seed N] [--lines N]

OUT_DIR/grammar.txt holds one command a line (fields split by one blank):

    [!builtin] MODE KEYWORD... ARGUMENT... [=> NEWMODE]

MODE is exec, config, if, bgp, ospf, vlan, line or any (every mode).
Keywords match case-insensitively by unique prefix, an exact match first.
An ARGUMENT is a positional value <uint:LO-HI>, <int:LO-HI>, <ipv4> (four
dotted octets), <mask> (a contiguous netmask), <mac> (six colon-separated
pairs of hex digits), <onoff> (on or off), <word> (any word) or <line> (the
rest of the line, one word or more, a quoted stretch one word), then the
options in any order, each at most once: [kw], [kw:<type>], and kw:<type>,
which the command needs.  `=> MODE` enters MODE on success; `end` enters
exec, `configure terminal` config, and `exit` leaves a sub-mode for config
and config for exec.
`!builtin` marks the commands a shell may give itself, listed so that
every harness sees the same siblings.

OUT_DIR/lines.txt holds the lines, a device's startup configuration
replayed from exec mode: sessions of a few exec commands, `configure
terminal`, global commands and blocks of a sub-mode (its entering command,
its commands, `exit`), and `end`.  A third of the keywords are abbreviated
to a unique prefix; about one line in twenty is wrong: an unknown or an
ambiguous word, a missing word, a bad value.

OUT_DIR/lines.txt.expect holds each line's outcome (ok, unknown,
ambiguous, incomplete, badvalue), decided by reading the line against the
grammar (class Model), not by what the line was made to be; the two are
compared, and lines.txt.stats counts the workload's figures and any line
where they differ.

Everything follows from the seed through a generator of our own
(SplitMix64), so one seed gives the same bytes under any Python 3.
"""
import argparse
import os
import re
import sys

MODES = ["exec", "config", "if", "bgp", "ospf", "vlan", "line"]

# ------------------------------------------------------------- randomness


class Rng:
    """SplitMix64: small, fast and the same everywhere."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, n):
        """0 <= r < n, without the bias of a plain modulo."""
        limit = (1 << 64) - (1 << 64) % n
        while True:
            r = self.next64()
            if r < limit:
                return r % n

    def between(self, lo, hi):
        return lo + self.below(hi - lo + 1)

    def chance(self, p):
        return (self.next64() >> 11) < p * (1 << 53)

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def shuffle(self, seq):
        for i in range(len(seq) - 1, 0, -1):
            j = self.below(i + 1)
            seq[i], seq[j] = seq[j], seq[i]

    def sample(self, seq, k):
        pool = list(seq)
        self.shuffle(pool)
        return pool[:k]


# ---------------------------------------------------------------- grammar

BUILTINS = ["any help", "any quit", "any logout", "any exit", "any history",
            "exec enable", "exec disable", "exec configure terminal"]

# Written by hand: what a small router's shell offers.
HAND = """
any end
exec show system
exec show version detail
exec show uptime
exec show config active
exec show config saved
exec show config diff
exec show port <word> [stats] [errors]
exec show port summary
exec show route table
exec show route host <ipv4>
exec show route net <ipv4> <mask>
exec show address <ipv4> [verbose]
exec show neighbors bgp
exec show neighbors ospf
exec show neighbors arp
exec show bridge table
exec show bridge entry <mac>
exec show vlans all
exec show vlans one <uint:1-4094>
exec show log [last:<uint:1-5000>]
exec show time
exec show sessions
exec show tree state
exec show power
exec show fans
exec show temperature
exec ping <ipv4> [repeat:<uint:1-100000>] [bytes:<uint:28-65500>] [from:<ipv4>]
exec trace <ipv4> [hops:<uint:1-255>] [wait:<uint:1-60>]
exec reset counters <word>
exec reset bgp peer <ipv4>
exec reset arp
exec save config
exec copy active saved
exec restart [force]
exec screen rows <uint:0-512>
exec screen columns <uint:40-512>
exec watch packets
exec unwatch all
exec lookup <word>
config name <word>
config greeting <line>
config port <uint:1-64> => if
config port-group <uint:1-128> => if
config loopback <uint:0-1023> => if
config svi <uint:1-4094> => if
config bgp <uint:1-4294967295> => bgp
config ospf <uint:1-65535> => ospf
config vlan <uint:1-4094> => vlan
config console <uint:0-0> => line
config terminal-line <uint:0-31> <uint:0-31> => line
config route static <ipv4> <mask> <ipv4> [metric:<uint:1-255>] [label:<uint:0-4294967295>]
config route default <ipv4>
config dns domain <word>
config dns server <ipv4> [prefer]
config dns lookup <onoff>
config forwarding <onoff>
config forwarding-v6 <onoff>
config bridge static <mac> vlan:<uint:1-4094> [port:<word>]
config bridge aging <uint:10-1000000>
config loop-guard mode <word>
config loop-guard vlan <uint:1-4094> weight:<uint:0-61440>
config timezone <word> <int:-12-14> [offset:<uint:0-59>]
config syslog server <ipv4> [port:<uint:1-65535>]
config syslog buffer <uint:4096-2147483647>
config syslog console <onoff>
config time-server <ipv4> [prefer] [key:<uint:1-65535>]
config snmp community <word> [read] [write]
config snmp place <line>
config snmp owner <line>
config account <word> secret:<word> [role:<uint:0-15>]
config admin secret <word>
config filter allow <uint:1-999> <ipv4> <mask>
config filter block <uint:1-999> <ipv4> <mask>
config filter remark <uint:1-999> <line>
config undo name
config undo greeting
config undo dns domain
config undo forwarding
if label <line>
if address <ipv4> <mask> [extra]
if address-dhcp
if address-v6 auto
if relay <ipv4>
if cost <uint:1-65535>
if rank <uint:0-255>
if disable
if enable
if undo address
if undo label
if frame-size <uint:576-9216>
if rate <uint:10-400000>
if duplex <word>
if hw-address <mac>
if vlan-mode access
if vlan-mode trunk
if access-vlan <uint:1-4094>
if trunk allow <uint:1-4094>
if trunk native <uint:1-4094>
if edge-port <onoff>
if loop-cost <uint:1-200000000>
if group <uint:1-128> mode:<word>
if pause <onoff>
if sample-interval <uint:30-600>
if bandwidth <uint:1-400000000>
if latency <uint:1-16777215>
if storm broadcast <uint:0-100>
if storm multicast <uint:0-100>
bgp peer <ipv4> [as:<uint:1-4294967295>] [label:<word>] [disabled]
bgp announce <ipv4> [mask:<mask>]
bgp router-id <ipv4>
bgp log-changes
bgp import connected
bgp import static
bgp import ospf <uint:1-65535>
bgp timers <uint:0-65535> <uint:0-65535>
bgp multipath <uint:1-64>
bgp undo peer <ipv4>
ospf net <ipv4> <mask> area:<uint:0-4294967295>
ospf router-id <ipv4>
ospf quiet <word>
ospf import connected
ospf import static
ospf import bgp <uint:1-4294967295>
ospf originate-default
ospf area <uint:0-4294967295> [stub] [nssa]
ospf spf-delay <uint:0-600000> <uint:0-600000>
ospf log-changes
vlan title <word>
vlan state <word>
vlan disable
vlan enable
vlan frame-size <uint:1500-9216>
line secret <word>
line login
line idle <uint:0-35791> <uint:0-2147483>
line protocols <word>
line rows <uint:0-512>
line columns <uint:0-512>
line role <uint:0-15>
line echo <onoff>
line scrollback <uint:0-256>
"""

# Families of generated commands: a first keyword, then two or three more
# levels drawn from WORDS, then arguments.
FAMILIES = [
    "acl", "auth", "bfd", "cfm", "dhcp-relay", "dhcp-server", "dot1q", "eee",
    "erps", "flowmon", "gre", "igmp-snoop", "ipsec", "isis", "keychain",
    "lag", "link-check", "lldp", "mirror", "mld", "mpls", "mrp", "nat",
    "netflow", "pim", "policy", "port-lock", "prefix-set", "qos", "radius",
    "rip", "route-policy", "sflow", "sla-probe", "ssh", "tacacs", "tunnel",
    "udld", "vrf", "vrrp", "wred", "zone",
]
WORDS = [
    "accept", "account", "active", "add", "admin", "age", "alarm", "alert",
    "apply", "area", "attach", "audit", "auto", "backoff", "band", "bind",
    "block", "bound", "bucket", "buffer", "burst", "cache", "ceiling",
    "chain", "channel", "check", "class", "clock", "code", "color",
    "commit", "count", "credit", "cycle", "damping", "deadline", "debounce",
    "default", "delay", "depth", "detect", "digest", "drop", "dscp", "echo",
    "entry", "event", "expire", "export", "fail", "fallback", "filter",
    "floor", "flush", "forward", "frame", "gap", "group", "guard", "hash",
    "hello", "hold", "hop", "idle", "import", "index", "inner", "interval",
    "jitter", "keep", "key", "label", "lease", "level", "limit", "link",
    "list", "load", "local", "lock", "loss", "mark", "match", "member",
    "meter", "metric", "mode", "monitor", "name", "next", "notify", "offset",
    "order", "outer", "owner", "pace", "pass", "path", "peer", "period",
    "pool", "port", "prefer", "preempt", "profile", "queue", "quota",
    "range", "rate", "reach", "recover", "redirect", "refresh", "reject",
    "relay", "remote", "renew", "retry", "ring", "route", "rule", "scope",
    "secret", "send", "server", "session", "shape", "share", "source",
    "spread", "stamp", "state", "step", "strict", "table", "tag", "target",
    "threshold", "timer", "trace", "track", "trap", "trust", "type",
    "update", "user", "verify", "version", "view", "wait", "weight",
    "window", "zone",
]
VALUE_TYPES = ["<uint:1-100>", "<uint:0-65535>", "<uint:1-4094>",
               "<int:-1000-1000>", "<ipv4>", "<mask>", "<mac>", "<word>",
               "<onoff>"]
OPTION_NAMES = ["weight", "timeout", "interval", "detail", "note", "once",
                "verbose", "retries"]


def family_arguments(rng):
    """Positional arguments (none to three, <line> only last) and options."""
    count = rng.pick([0, 0, 1, 1, 1, 1, 2, 2, 3])
    args = [rng.pick(VALUE_TYPES) for _ in range(count)]
    if rng.chance(0.08):
        args.append("<line>")
        return args
    if rng.chance(0.25):
        for name in rng.sample(OPTION_NAMES, rng.between(1, 3)):
            kind = rng.pick(["", "", ":<uint:1-100>", ":<word>", ":<onoff>"])
            required = kind and rng.chance(0.2)
            args.append(name + kind if required else "[" + name + kind + "]")
    return args


def family(rng, mode, first, depth):
    """The commands of one family: first k2 [k3 [k4]] arguments."""
    out = []
    for k2 in rng.sample(WORDS, rng.between(3, 8)):
        if depth >= 3 and rng.chance(0.55):
            for k3 in rng.sample(WORDS, rng.between(2, 5)):
                if depth >= 4 and rng.chance(0.2):
                    for k4 in rng.sample(WORDS, rng.between(2, 3)):
                        out.append([first, k2, k3, k4] + family_arguments(rng))
                else:
                    out.append([first, k2, k3] + family_arguments(rng))
        else:
            out.append([first, k2] + family_arguments(rng))
    return [mode + " " + " ".join(words) for words in out]


class Command:
    def __init__(self, text):
        self.text = text
        tokens = text.split()
        self.builtin = tokens[0] == "!builtin"
        if self.builtin:
            tokens = tokens[1:]
        self.mode, tokens = tokens[0], tokens[1:]
        self.enters = None
        if "=>" in tokens:
            self.enters = tokens[tokens.index("=>") + 1]
            tokens = tokens[:tokens.index("=>")]
        self.keywords, self.positionals, self.options = [], [], []
        for t in tokens:
            if t[0] == "<":
                self.positionals.append(t)
            elif t[0] == "[" or ":" in t:
                body = t.strip("[]")
                name, _, kind = body.partition(":")
                self.options.append((name, kind, t[0] != "["))
            else:
                self.keywords.append(t)

    def takes_words(self):
        return bool(self.positionals or self.options)

    def needs_words(self):
        return bool(self.positionals) or any(r for _, _, r in self.options)


def make_grammar(rng):
    texts = ["!builtin " + b for b in BUILTINS]
    texts += [line for line in HAND.strip().splitlines()]
    for first in rng.sample(FAMILIES, 24):
        texts += family(rng, "config", first, 4)
    for first in rng.sample(FAMILIES, 7):
        texts += family(rng, "if", first, 3)
    for first in rng.sample(FAMILIES, 6):
        texts += ["exec show " + t[len("exec "):]
                  for t in family(rng, "exec", first, 3)]
    for mode in ("bgp", "ospf"):
        for first in rng.sample(FAMILIES, 2):
            texts += family(rng, mode, first, 2)
    return keep_sound(texts)


def keep_sound(texts):
    """Drops the commands the format cannot hold: a second command on a
    keyword path (in a mode, or through `any`), and any command on a path
    where another takes words (values would meet keywords in one list)."""
    commands = [Command(t) for t in texts]
    seen = {}
    kept = []
    for c in commands:
        modes = MODES if c.mode == "any" else [c.mode]
        keys = [(m, tuple(c.keywords)) for m in modes]
        if any(k in seen for k in keys):
            continue
        for k in keys:
            seen[k] = c
        kept.append(c)
    # A path below a command that takes words, or a command that takes
    # words above other paths, goes.
    prefixes = set()
    for (m, path), c in seen.items():
        for n in range(1, len(path)):
            prefixes.add((m, path[:n]))
    out = []
    for c in kept:
        modes = MODES if c.mode == "any" else [c.mode]
        above_c = [seen.get((m, tuple(c.keywords[:n])))
                   for m in modes for n in range(1, len(c.keywords))]
        below_words = any(p is not None and p.takes_words() for p in above_c)
        above = c.takes_words() and any(
            (m, tuple(c.keywords)) in prefixes for m in modes)
        if not below_words and not above:
            out.append(c)
    return out


# ----------------------------------------------------------------- values

UINT = re.compile(r"(0|[1-9][0-9]*)$")
INT = re.compile(r"(0|-?[1-9][0-9]*)$")
OCTETS = re.compile(r"(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2})\."
                    r"(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2})$")
MAC = re.compile(r"[0-9a-f]{2}(:[0-9a-f]{2}){5}$")


class Unsure(Exception):
    """A line whose outcome the model does not pin down: it is made anew."""


def bounds(kind):
    body = kind[kind.index(":") + 1:-1]
    cut = body.index("-", 1)
    return int(body[:cut]), int(body[cut + 1:])


def dotted(word):
    m = OCTETS.match(word)
    if m is None:
        return None
    octets = [int(g) for g in m.groups()]
    return None if max(octets) > 255 else octets


def value_ok(kind, word):
    """Whether the word is a value of the type; Unsure where the format
    leaves it open (leading zeros, other spellings of an address)."""
    if kind.startswith("<uint:") or kind.startswith("<int:"):
        signed = kind.startswith("<int:")
        if (INT if signed else UINT).match(word):
            lo, hi = bounds(kind)
            return lo <= int(word) <= hi
        if not signed and re.match(r"-[1-9][0-9]*$", word):
            return False  # no minus sign before an unsigned value
        raise Unsure(word)  # leading zeros, "-0", other text
    if kind in ("<ipv4>", "<mask>"):
        octets = dotted(word)
        if octets is None:
            if re.match(r"[0-9.]+$", word) and re.search(r"(^|\.)0[0-9]", word):
                raise Unsure(word)
            return False
        if kind == "<ipv4>":
            return True
        bits = (octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3]
        inverse = ~bits & 0xFFFFFFFF
        return inverse & (inverse + 1) == 0
    if kind == "<mac>":
        if MAC.match(word):
            return True
        groups = word.split(":")
        if all(re.match(r"[0-9a-f]{2}$", g) for g in groups):
            return False  # pairs, but not six
        if len(groups) == 6 and any(re.search(r"[g-z]", g) for g in groups):
            return False
        raise Unsure(word)
    if kind == "<onoff>":
        return word in ("on", "off")
    if kind in ("<word>", "<line>"):
        return True
    raise ValueError(kind)


# ------------------------------------------------------------------ model


class Trie:
    def __init__(self):
        self.children = {}
        self.command = None


def split_words(line):
    """Blank-separated words; a double-quoted stretch is one word."""
    words, i = [], 0
    while i < len(line):
        if line[i] == " ":
            i += 1
        elif line[i] == '"':
            end = line.index('"', i + 1)
            words.append(line[i + 1:end])
            i = end + 1
        else:
            end = line.find(" ", i)
            end = len(line) if end < 0 else end
            words.append(line[i:end])
            i = end
    return words


def choose(word, names):
    """The keyword a word selects among names: the exact one, else the one
    it is a prefix of; 'ambiguous' or None when there is none."""
    w = word.lower()
    if w in names:
        return w
    matches = [n for n in names if n.startswith(w)]
    if len(matches) > 1:
        return "ambiguous"
    return matches[0] if matches else None


class Model:
    """What a line means in a mode: its outcome and the mode it leaves."""

    def __init__(self, commands):
        self.roots = {m: Trie() for m in MODES}
        for c in commands:
            for m in (MODES if c.mode == "any" else [c.mode]):
                at = self.roots[m]
                for k in c.keywords:
                    at = at.children.setdefault(k, Trie())
                at.command = c

    def evaluate(self, mode, line):
        words = split_words(line)
        at = self.roots[mode]
        i = 0
        while at.children and i < len(words):
            k = choose(words[i], at.children)
            if k is None:
                return "unknown", mode
            if k == "ambiguous":
                return "ambiguous", mode
            at = at.children[k]
            i += 1
        if at.command is None:
            return ("incomplete" if i == len(words) else "unknown"), mode
        outcome = self.arguments(at.command, words[i:])
        return outcome, (self.after(at.command, mode) if outcome == "ok" else mode)

    @staticmethod
    def arguments(c, words):
        i = 0
        for kind in c.positionals:
            if i == len(words):
                return "incomplete"
            if kind == "<line>":
                return "ok"
            if not value_ok(kind, words[i]):
                return "badvalue"
            i += 1
        kinds = {name: kind for name, kind, _ in c.options}
        used = set()
        while i < len(words):
            name = choose(words[i], kinds)
            if name is None:
                return "unknown"
            if name == "ambiguous":
                return "ambiguous"
            if name in used:
                raise Unsure(name)  # a repeated option
            used.add(name)
            i += 1
            if kinds[name]:
                if i == len(words):
                    return "incomplete"
                if not value_ok(kinds[name], words[i]):
                    return "badvalue"
                i += 1
        if any(required and name not in used for name, _, required in c.options):
            return "incomplete"
        return "ok"

    @staticmethod
    def after(c, mode):
        if c.keywords == ["end"]:
            return "exec"
        if c.keywords == ["exit"]:
            return {"exec": "exec", "config": "exec"}.get(mode, "config")
        if c.keywords == ["configure", "terminal"]:
            return "config"
        return c.enters or mode


# ------------------------------------------------------------------ lines

WORD_VALUES = ["uplink", "core-a", "p1/0/7", "wan0", "oob", "mstp", "auto",
               "half", "full", "Pa55word", "ops", "Europe/Oslo", "ssh",
               "peer-b", "rack3-sw", "blue_team"]
LINE_WORDS = ["to", "rack", "core", "site", "north", "uplink", "7", "spare",
              "lab", "fiber"]
JUNK = ["zork", "qux", "blorp", "xq", "frob", "yy", "wug"]


def common(a, b):
    n = 0
    while n < len(a) and n < len(b) and a[n] == b[n]:
        n += 1
    return n


def unique_length(word, siblings):
    """The shortest prefix of word that no other sibling shares."""
    need = 1
    for s in siblings:
        if s != word:
            need = max(need, common(word, s) + 1)
    return min(need, len(word))


class Lines:
    def __init__(self, rng, commands, model, abbreviate):
        self.rng, self.model = rng, model
        self.abbreviate = abbreviate
        self.keywords = self.abbreviated = 0
        self.by_mode = {m: [c for c in commands if c.mode == m and not c.builtin]
                        for m in MODES}
        self.named = {" ".join(c.keywords): c for c in commands
                      if c.builtin or c.mode == "any"}

    def keyword(self, word, siblings):
        self.keywords += 1
        need = unique_length(word, siblings)
        if need < len(word) and self.rng.chance(self.abbreviate):
            self.abbreviated += 1
            return word[:self.rng.between(need, len(word) - 1)]
        return word

    def value(self, kind):
        r = self.rng
        if kind.startswith("<uint:") or kind.startswith("<int:"):
            lo, hi = bounds(kind)
            return str(r.between(lo, min(hi, lo + 200000)))
        if kind == "<ipv4>":
            return "%d.%d.%d.%d" % (r.pick([10, 172, 192, 100]), r.between(0, 255),
                                    r.between(0, 255), r.between(1, 254))
        if kind == "<mask>":
            bits = (0xFFFFFFFF << (32 - r.between(8, 32))) & 0xFFFFFFFF
            return ".".join(str(bits >> s & 255) for s in (24, 16, 8, 0))
        if kind == "<mac>":
            return ":".join("%02x" % r.between(0, 255) for _ in range(6))
        if kind == "<onoff>":
            return r.pick(["on", "off"])
        if kind == "<word>":
            return r.pick(WORD_VALUES)
        if kind == "<line>":
            words = [r.pick(LINE_WORDS) for _ in range(r.between(1, 5))]
            if len(words) > 1 and r.chance(0.3):
                return '"' + " ".join(words) + '"'
            return " ".join(words)
        raise ValueError(kind)

    def bad_value(self, kind):
        r = self.rng
        if kind.startswith("<uint:") or kind.startswith("<int:"):
            lo, hi = bounds(kind)
            if lo > 0 and r.chance(0.3):
                return str(r.between(max(0, lo - 9), lo - 1))
            if kind.startswith("<uint:") and lo == 0 and r.chance(0.2):
                return "-" + str(r.between(1, 99))
            if kind.startswith("<int:") and r.chance(0.4):
                return str(lo - r.between(1, 500))
            return str(hi + r.between(1, 5000))
        if kind == "<ipv4>":
            return r.pick(["10.1.1.256", "172.16.0", "192.168.1.1.1", "a.b.c.d",
                           "10..1.1"])
        if kind == "<mask>":
            return r.pick(["255.255.0.255", "255.0.255.0", "255.255.255.3",
                           "256.0.0.0"])
        if kind == "<mac>":
            return r.pick(["00:1b:44:11:3a", "00:1b:44:11:3a:b7:01",
                           "00:1g:44:11:3a:b7"])
        if kind == "<onoff>":
            return r.pick(["of", "yes", "onn", "enabled"])
        return None

    def render(self, c, mode, wrong=None):
        """The line for command c in mode, and what it was made to be."""
        r = self.rng
        root = self.model.roots[mode]
        out, at = [], root
        spoil = None
        if wrong == "ambiguous":
            spots = []
            for i, k in enumerate(c.keywords):
                short = self.ambiguous_prefixes(k, at.children)
                if short:
                    spots.append((i, short))
                at = at.children[k]
            if spots:
                spoil = r.pick(spots)
            else:
                wrong = "unknown"
            at = root
        if wrong == "unknown":
            spoil = (r.below(len(c.keywords)), None)
        for i, k in enumerate(c.keywords):
            if spoil is not None and spoil[0] == i:
                self.keywords += 1
                if wrong == "ambiguous":
                    out.append(r.pick(spoil[1]))
                    return " ".join(out), wrong
                while True:
                    junk = r.pick(JUNK) + r.pick(["", "2", "-x"])
                    if not any(s.startswith(junk) for s in at.children):
                        out.append(junk)
                        return " ".join(out), wrong
            out.append(self.keyword(k, at.children))
            at = at.children[k]
        if wrong == "incomplete":
            if c.needs_words():
                return " ".join(out), wrong
            wrong = "badvalue"
        bad = None
        if wrong == "badvalue":
            spots = [i for i, k in enumerate(c.positionals)
                     if self.bad_value(k) is not None]
            if not spots:
                if c.needs_words():
                    return " ".join(out), "incomplete"
                out.append(r.pick(JUNK))
                return " ".join(out), "unknown"
            bad = r.pick(spots)
        for i, kind in enumerate(c.positionals):
            out.append(self.bad_value(kind) if i == bad else self.value(kind))
        names = [name for name, _, _ in c.options]
        chosen = [o for o in c.options if o[2] or r.chance(0.5)]
        r.shuffle(chosen)
        for name, kind, _ in chosen:
            out.append(self.keyword(name, names))
            if kind:
                out.append(self.value(kind))
        return " ".join(out), wrong or "ok"

    @staticmethod
    def ambiguous_prefixes(word, siblings):
        """Prefixes of word that two siblings or more begin with and that
        are no sibling themselves."""
        return [word[:n] for n in range(1, len(word))
                if word[:n] not in siblings
                and sum(1 for s in siblings if s.startswith(word[:n])) > 1]


def make_lines(rng, commands, count, abbreviate=0.35, wrong=0.07):
    model = Model(commands)
    gen = Lines(rng, commands, model, abbreviate)
    config = gen.by_mode["config"]
    enter = [c for c in config if c.enters]
    stay = [c for c in config if not c.enters]
    shows = [c for c in gen.by_mode["exec"] if c.keywords[0] == "show"]
    lines, expect = [], []
    stats = {"differ": 0, "redrawn": 0}
    state = {"mode": "exec"}

    def emit(c, mode, kind=None):
        assert mode == state["mode"], (mode, state["mode"])
        while True:
            line, meant = gen.render(c, mode, kind)
            try:
                got, after = model.evaluate(mode, line)
                break
            except Unsure:
                stats["redrawn"] += 1
        if got != meant:
            stats["differ"] += 1
        lines.append(line)
        expect.append(got)
        state["mode"] = after
        return got

    def regular(mode, pool):
        c = rng.pick(pool)
        kind = None
        if rng.chance(wrong):
            kind = rng.pick(["unknown", "ambiguous", "badvalue", "incomplete"])
        emit(c, mode, kind)

    while len(lines) < count:
        for _ in range(rng.between(1, 4)):
            regular("exec", shows if rng.chance(0.75) else gen.by_mode["exec"])
        emit(gen.named["configure terminal"], "exec")
        for _ in range(rng.between(3, 12)):
            if rng.chance(0.6):
                regular("config", stay)
                continue
            c = rng.pick(enter)
            emit(c, "config")
            for _ in range(rng.between(1, 8)):
                regular(c.enters, gen.by_mode[c.enters])
            emit(gen.named["exit"], c.enters)
        emit(gen.named["end"], "config")
    # The last session may stop midway: the lines are what a device reads.
    del lines[count:], expect[count:]
    return lines, expect, gen, stats


def write(path, lines):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lines", type=int, default=100000)
    a = ap.parse_args()
    rng = Rng(a.seed)
    commands = make_grammar(rng)
    lines, expect, gen, stats = make_lines(rng, commands, a.lines)
    os.makedirs(a.out, exist_ok=True)
    write(os.path.join(a.out, "grammar.txt"), [c.text for c in commands])
    write(os.path.join(a.out, "lines.txt"), lines)
    write(os.path.join(a.out, "lines.txt.expect"), expect)
    words = sum(len(l.split()) for l in lines)
    figures = [
        "seed %d" % a.seed,
        "commands %d" % len(commands),
        "lines %d" % len(lines),
        "words %d" % words,
        "avg_words_per_line %.3f" % (words / len(lines)),
        "keywords %d" % gen.keywords,
        "abbreviated_keywords %d (%.1f%%)" % (
            gen.abbreviated, 100.0 * gen.abbreviated / gen.keywords),
        "lines_with_quotes %d" % sum(1 for l in lines if '"' in l),
    ]
    for kind in sorted(set(expect)):
        n = expect.count(kind)
        figures.append("expect_%s %d (%.2f%%)" % (kind, n, 100.0 * n / len(lines)))
    figures.append("made_otherwise %d" % stats["differ"])
    figures.append("redrawn %d" % stats["redrawn"])
    write(os.path.join(a.out, "lines.txt.stats"), figures)
    return 0


if __name__ == "__main__":
    sys.exit(main())
