"""gpon-support: what is in the archive, what must not be in it, and what stands in its way."""

import os
import pathlib
import re
import signal
import subprocess
import tarfile

import pytest
from table_files import TABLES, columns_of, write_table

from chassis import BIN, REPO, program

LOG = "/tmp/product/gpon.log"
CONFIG = "/flash/gpon.conf"
SECRETS = {
    "registration password": "Plant0pw00",
    "logical id": "planted-loid-0001",
    "its password": "Plant1pw",
    "Wi-Fi": "planted-share-key-2",
    "WEP": "plant",
    "PPPoE": "planted-dial-in-3",
    "SIP": "planted-sip-pw-4",
    "TR-069": "planted-acs-pw-5",
    "server": "planted-login-6",
    "typed": "planted-in-a-process-7",
}


class Support:
    """Runs the program in the chassis' sandbox."""

    def __init__(self, chassis):
        self.chassis = chassis
        chassis.start_sandbox()

    def __call__(self, *args, timeout=120):
        return self.chassis.run("env", f"PATH={BIN}:/usr/bin:/bin:/usr/sbin:/sbin", program("gpon-support"), *args, timeout=timeout)

    def members(self, *args):
        """{member without the archive's directory: bytes} of a bundle that is made; MANIFEST is one of them."""
        done = self(*args)
        assert done.returncode == 0, done.stderr
        return self.read(*done.stdout.split())

    def read(self, path):
        """{member: bytes} of a bundle that is there."""
        name = pathlib.PurePosixPath(path).name.removesuffix(".tar.gz")
        with tarfile.open(self.chassis.path(path)) as archive:
            files = [member for member in archive.getmembers() if member.isfile()]
            assert all(member.name.startswith(name + "/") for member in files)
            return {member.name[len(name) + 1 :]: archive.extractfile(member).read() for member in files}


@pytest.fixture
def support(chassis):
    return Support(chassis)


def holding(members, text):
    """The members in which a text stands."""
    return [name for name, octets in members.items() if text.encode() in octets]


def manifest_of(members):
    return members["MANIFEST"].decode()


# ---- a whole one ------------------------------------------------------------------------------------------------------

HOME = f"""configure terminal
gpon
profile bandwidth home assured 20000 maximum 100000
profile onutype HOME-4 eth 4 pots 2
interface gpon-olt1/1
onu 1 type HOME-4 sn DEMO00000001 pw {SECRETS["registration password"]}
onu 9 type HOME-4 loid {SECRETS["logical id"]} pw {SECRETS["its password"]}
interface gpon-onu1/1:1
tcont 1 profile home
gemport 1 tcont 1
service-port 1 gemport 1 user-vlan 100 transparent
remote service 1 gem 1 vlan 100
remote wan 1 route internet pppoe anna@example.net {SECRETS["PPPoE"]} vlan-mode tag 100 priority 0
remote wifi 1 mode 802.11b/g/n channel auto bandwidth 20MHz ssid-name at-home security-mode wpa2-psk share-key {SECRETS["Wi-Fi"]}
remote wifi 2 mode 802.11b/g channel auto ssid-name old security-mode wep-64bits wep-auth share key-index 1 {SECRETS["WEP"]}
remote onu tr069-mgmt acs http://acs.example.net validate md5 username cpe password {SECRETS["TR-069"]}
end
"""


def start_home(chassis):
    chassis.start(REPO / "sim/scenarios/demo.scn")
    chassis.start_daemon()
    chassis.wait_for(lambda: len(re.findall(r"lc +27 +yes +yes", chassis.vty("show slot info"))) == 2, 30, "the cards")
    with chassis.open_vty() as session:
        for command in HOME.splitlines():
            reply = session(command)
            assert reply.result == 0, (command, reply)


def memory_of(secret):
    """As a crash report prints the stack of a process of 64 bits, and of one of 32."""
    octets = secret.encode().ljust(20, b"\0")
    return (f"0x7ffc0010: 00007f0000000081 {octets[7::-1].hex()} {octets[15:7:-1].hex()} 0000000000000000\n"
            f"0xbffc0010: 10018000 {octets[:4].hex()} {octets[4:8].hex()} 00000000\n")  # fmt: skip


def test_a_bundle_has_what_helps_and_no_password(chassis, support):
    start_home(chassis)
    saved = chassis.vty("write terminal", timeout=30)
    assert SECRETS["Wi-Fi"] in saved and SECRETS["its password"] in saved
    chassis.write(CONFIG, str(saved) + f"remote sip-user pots_1/1 sip-agent 1 user-aor a display-name b username c password {SECRETS['SIP']}\n")
    write_table(chassis, "sRmWifiTable", [(1, 1, 1, 1, 1)], sRmWifiName="at-home", sRmWifiShareKey=SECRETS["Wi-Fi"])
    with chassis.path(LOG).open("a") as log:
        log.write(f"what a developer has printed: <{SECRETS['SIP']}>, http://bob:{SECRETS['server']}@files.example.net/x\n")
    chassis.write("/app/crash/crash00.log", f"Signal 11\nstack: {SECRETS['PPPoE']}\n" + memory_of(SECRETS["PPPoE"]))
    chassis.spawn("typing", "/usr/bin/python3", "-c", "import time; time.sleep(600)", "remote wifi 1 security-mode wpa2-psk share-key", SECRETS["typed"])
    members = support.members()
    for what, secret in SECRETS.items():
        assert holding(members, secret) == [], what
    text = {name: octets.decode(errors="replace") for name, octets in members.items()}
    assert "ssid-name at-home" in text["config/running.conf"] and "share-key ***" in text["config/running.conf"]
    assert "pppoe anna@example.net ***" in text["config/running.conf"]
    assert "loid *** pw ***" in text["config/saved.conf"]
    assert "at-home" in text["tables/sRmWifiTable.mib"] and "\x1f***\x1f" in text["tables/sRmWifiTable.mib"]
    assert "printed: <***>, http://***@files" in text["log/gpon.log"]
    assert "Gpon 6.1 starting" in text["log/last-hour.log"]
    assert "Signal 11\nstack: ***" in text["crash/crash00.log"]
    shown = re.findall(r"^0x\w+: (.*)$", text["crash/crash00.log"], re.M)
    assert [line.split()[1:3] for line in shown] == [["*" * 16] * 2, ["*" * 8] * 2]
    assert [line.split()[0] for line in shown] == ["00007f0000000081", "10018000"]
    assert "6.1" in text["versions/gpon.txt"] and "libfrr" in text["versions/libraries.txt"]
    assert "vtysh_read" in text["figures/loop.txt"] and "1/1:1" in text["figures/onu-status.txt"]
    assert "heap" in text["figures/memory.txt"].lower() and "VmRSS" in text["process/status.txt"]
    assert re.search(r"^ +1 +.*\d", text["figures/health.txt"], re.M) and "sPonTable" in text["figures/table-memory.txt"]
    assert re.search(r"^ +\d+ +\d+  [A-Z] \([a-z ]+\) +\d+ +\d+  chassis-sim$", text["system/processes.txt"], re.M)
    assert "--scenario" not in text["system/processes.txt"]
    assert text["system/kernel.txt"].startswith("Linux")
    listed = set(re.findall(r"^ +\d+  (\S+)  ", text["MANIFEST"], re.M))
    assert listed == set(members) - {"MANIFEST"}
    assert "The daemon runs as process" in text["MANIFEST"]
    assert chassis.run("sh", "-c", "ls -A /tmp | grep support").stdout.count("\n") == 1  # the archive, and nothing else


# ---- secrets ------------------------------------------------------------------------------------------------------------


def secret_columns():
    """{table: its columns that nobody may see}, from the descriptions."""
    found = {}
    for path in TABLES.glob("*.def"):
        text = path.read_text()
        marked = re.findall(r"^COLUMN\(\d+, (\w+),.*\n +SECRET\(\)", text, re.M) + re.findall(r"^COLUMN\(\d+, (\w+Loid),", text, re.M)
        if marked:
            found[path.stem] = marked
    return found


def test_each_secret_column_of_each_table_is_blanked(chassis, support):
    planted = []
    for table, columns in secret_columns().items():
        values = {column: f"x{len(planted) + i}" for i, column in enumerate(columns)}  # too short to be known by value
        planted += values.values()
        keys = len(re.findall(r"\(\w+, ", (TABLES / f"{table}.def").read_text().split("\nINDEX(", 1)[1].split("\n", 1)[0])) or 1
        write_table(chassis, table, [tuple(range(1, keys + 1))], **values)
    assert len(planted) >= 17
    members = support.members()
    for table, columns in secret_columns().items():
        octets = members[f"tables/{table}.mib"]
        fields = octets.rstrip(b"\n").split(b"\x1f")[:-1]
        names = list(columns_of(table))
        shown = dict(zip(names, fields[len(fields) - len(names) :]))
        assert {name for name in names if shown[name] == b"***"} == set(columns), table
        assert not any(f"\x1f{value}\x1f".encode() in octets for value in planted), table


def test_columns_that_sound_like_secrets_are_marked():
    for path in TABLES.glob("*.def"):
        text = path.read_text()
        for name in re.findall(r"^COLUMN\(\d+, (\w+), TEXT", text, re.M):
            if re.search(r"(?i)passw|pwd|psk|(?:Pw|Pass|Key\w*)$", name):
                assert name in secret_columns().get(path.stem, []), f"{path.stem}: {name}"


def secret_commands():
    """Command lines with planted words in the places of secrets, from the syntax of all commands."""
    for path in sorted((REPO / "gpon/commands").glob("*.def")):
        for syntax in re.findall(r'^GPON_CMD\(\w+, NODES\([^)]*\), "([^"]+)"', path.read_text(), re.M):
            for chosen in ("sn", "pw", "loid"):
                line = re.sub(r"\(sn\|(?:pw\|)?loid\)", chosen, syntax)
                line = re.sub(r"\(([^|()]+)[^()]*\)", lambda match: match[1].strip(), line)
                line = re.sub(r"<(\d+)-\d+>", r"\1", line)
                marked = re.sub(r"\b(PASSWORD|SHAREKEY|KEYVALUE)\b", "PLANTED", line)
                marked = re.sub(r"(?<= )(pw|pwd|loid|password|share-key) [A-Z]+\b", r"\1 PLANTED", marked)
                if "PLANTED" in marked and not marked.startswith("show"):
                    yield marked


def test_each_secret_word_of_each_command_is_blanked(chassis, support):
    lines = sorted(set(secret_commands()))
    assert len(lines) > 30
    chassis.write(CONFIG, "\n".join(re.sub("PLANTED", "x7", line) for line in lines) + "\n")
    chassis.write(LOG, "2026-11-22 05:30:41.337 warning/80 x held the loop for 1204 ms: remote wifi 1 sh x7 pa x7\n")
    members = support.members()
    for text in ("config/saved.conf", "log/gpon.log"):
        assert not re.search(r"\bx7\b", members[text].decode()), members[text].decode()
    assert members["config/saved.conf"].decode().splitlines()[0] == lines[0].replace("PLANTED", "***")


def test_what_unknown_onus_register_with_is_blanked(chassis, support):
    """No table's file and no command has it: only the list of those that wait."""
    start_home(chassis)
    chassis.simctl("onu", "add", "WAIT00000001", "port=gpon-olt1/2", "pw=unknown-pw", "loid=unknown-loid", "loid-pw=unkn-lpw", "model=HG-77")
    chassis.simctl("onu", "add", "WAIT00000002", "port=gpon-olt1/2", "pw=q9")  # too short to be known by its value
    chassis.wait_for(lambda: "WAIT00000002" in chassis.vty("show onu unconfig"), 20, "the ONUs that wait")
    shown = str(chassis.vty("show onu unconfig"))
    assert "pw:unknown-pw loid:unknown-loid loid-pw:unkn-lpw model:HG-77" in shown and "pw:q9" in shown
    with chassis.path(LOG).open("a") as log:
        log.write("somebody printed unknown-loid\n")
    members = support.members()
    for secret in ("unknown-pw", "unknown-loid", "unkn-lpw", "planted"):
        assert holding(members, secret) == [], secret
    assert not [name for name in holding(members, "q9") if name.startswith("figures/")]
    assert "pw:*** loid:*** loid-pw:*** model:HG-77" in members["figures/onu-unconfig.txt"].decode()
    assert re.search(r"1/1:9 .* loid:\*\*\* pw:\*\*\* +", members["figures/onu-status.txt"].decode())


# ---- what stands in its way -----------------------------------------------------------------------------------------------


def test_without_a_daemon_it_takes_what_is_there(chassis, support):
    chassis.write(LOG, "2026-11-22 05:30:41.337 notice/60 x: it ended\n")
    chassis.write("/app/crash/core", "ELF\0\0core")
    members = support.members()
    assert members["log/gpon.log"].decode().endswith("it ended\n")
    text = manifest_of(members)
    assert "No daemon runs." in text
    assert re.search(r"^figures/loop.txt: .*can't be reached", text, re.M)
    assert "process: no daemon runs" in text
    assert "crash/core: not a text" in text
    assert "config/saved.conf: /flash/gpon.conf: No such file" in text
    assert "libfrr" in members["versions/libraries.txt"].decode()
    assert "6.1" in members["versions/program.txt"].decode()


def test_a_device_has_busybox_and_nothing_else(chassis, support):
    """Each of its programs is called with words that BusyBox's knows, and what it hasn't is left out."""
    start_home(chassis)
    made = chassis.run("sh", "-c", "mkdir /tmp/bb && /usr/bin/busybox --install -s /tmp/bb && ls /tmp/bb")
    assert {"tar", "gzip", "df", "dmesg", "uname"} <= set(made.stdout.split()), made.stderr
    done = chassis.run("env", "-i", "PATH=/tmp/bb", program("gpon-support"), timeout=120)
    assert done.returncode == 0, done.stderr
    texts = {name: octets.decode() for name, octets in support.read(done.stdout.strip()).items()}
    for wanted in ("MANIFEST", "config/running.conf", "figures/loop.txt", "log/last-hour.log", "process/status.txt",
                   "system/processes.txt", "system/disks.txt", "system/kernel.txt", "versions/program.txt", "versions/libraries.txt"):  # fmt: skip
        assert wanted in texts, wanted
    assert "Filesystem" in texts["system/disks.txt"] and "chassis-sim" in texts["system/processes.txt"]
    for name, text in texts.items():
        assert (text or name.startswith(("tables/", "config/"))) and "BusyBox v" not in text and "invalid option" not in text, name  # no help for a wrong word
    assert not re.search(r"^(?:system/(?!kernel-log)|versions/|process/).*(?:ended with status|can't be started)", texts["MANIFEST"], re.M), texts["MANIFEST"]


def test_a_link_among_crash_reports_leads_nowhere(chassis, support):
    """They belong to the daemon's user, and root packs them."""
    chassis.write("/flash/private", "root's own text\n")
    chassis.write("/app/crash/crash01.log", "Signal 6\n")
    assert chassis.run("sh", "-c", "ln -s /flash/private /app/crash/crash00.log && mkdir -p /var/run/product/mibdata && "
                       "ln -s /flash/private /var/run/product/mibdata/sPonTable.mib").returncode == 0  # fmt: skip
    members = support.members()
    assert "crash/crash01.log" in members and holding(members, "root's own text") == []


def test_crash_reports_are_the_latest_ones_and_their_ends(chassis, support):
    for number in range(22):
        chassis.write(f"/app/crash/crash{number:02}.log", f"report {number}\n")
        os.utime(chassis.path(f"/app/crash/crash{number:02}.log"), (1700000000 + number, 1700000000 + number))
    chassis.write("/app/crash/crash21.log", "x\n" * 600000 + "its end\n")
    members = support.members()
    assert {name for name in members if name.startswith("crash/")} == {f"crash/crash{number:02}.log" for number in range(2, 22)}
    assert members["crash/crash21.log"].endswith(b"its end\n") and len(members["crash/crash21.log"]) <= 1 << 20
    assert "crash/crash01.log: older than the latest 20" in manifest_of(members)


def test_nobody_else_can_reach_the_archive_while_it_is_made(chassis, support):
    """What stands in /tmp by a name that can be seen could be somebody else's file."""
    chassis.write("/app/bin/tar", '#!/bin/sh\nstat -c "%n %a" "$(dirname "$2")" >/app/seen; ls -A /tmp >>/app/seen; exec /usr/bin/tar "$@"\n')
    chassis.path("/app/bin/tar").chmod(0o755)
    done = chassis.run("env", "PATH=/app/bin:/usr/bin:/bin", program("gpon-support"), timeout=120)
    assert done.returncode == 0, done.stderr
    directory, *others = chassis.read("/app/seen").splitlines()
    assert re.fullmatch(r"/tmp/\.gpon-support-\S+ 700", directory)
    assert [name for name in others if "gpon-support" in name] == [directory.split()[0].removeprefix("/tmp/")]
    assert chassis.path(done.stdout.strip()).stat().st_mode & 0o777 == 0o600


def test_a_place_with_a_colon_is_a_place(chassis, support):
    done = chassis.run("sh", "-c", f"mkdir /tmp/a:b && cd /tmp && {program('gpon-support')} --output a:b && ls a:b", timeout=120)
    assert done.returncode == 0 and done.stdout.split()[0] == "a:b/" + done.stdout.split()[1], done.stderr


def test_a_daemon_that_has_stopped_costs_one_wait(chassis, support):
    chassis.start()
    chassis.start_daemon()
    chassis.wait_log("Gpon 6.1 starting", 30)
    chassis.signal_daemon(signal.SIGSTOP)
    members = support.members("--wait", "1")
    chassis.signal_daemon(signal.SIGCONT)
    assert manifest_of(members).count("the daemon doesn't answer (within 1 s)") > 10
    assert "State:\tT" in members["process/status.txt"].decode()
    assert "Gpon 6.1 starting" in members["log/gpon.log"].decode()


def test_a_full_disk_leaves_nothing(chassis, support):
    made = chassis.run("sh", "-c", "mkdir /tmp/small && mount -t tmpfs -o size=64k none /tmp/small")
    assert made.returncode == 0, made.stderr
    chassis.write(LOG, "2026-11-22 05:30:41.337 notice/60 x: a line\n" * 10000)
    done = support("--output", "/tmp/small")
    assert done.returncode == 1 and done.stdout == ""
    assert done.stderr == "gpon-support: no archive: /tmp/small: No space left on device\n"
    assert chassis.run("ls", "-A", "/tmp/small").stdout == ""


def test_a_place_that_cannot_be_written_is_told(support):
    for place in ("/nowhere", "/proc", "/dev/null"):
        done = support("--output", place)
        assert done.returncode == 1 and done.stdout == ""
        assert done.stderr.startswith(f"gpon-support: no archive: {place}: "), done.stderr


def test_wrong_options_are_told(support):
    for args in (("--wait", "0"), ("--wait", "x"), ("--nothing",), ("extra",)):
        done = support(*args)
        assert done.returncode == 2 and done.stderr.startswith("gpon-support: ")
    assert "Usage: gpon-support" in support("--help").stdout


def test_a_log_with_a_hole_of_a_power_cut_is_taken(chassis, support):
    """A file system may leave zeros where the last block of the log was to be."""
    chassis.write(LOG, "2026-11-22 05:30:41.337 notice/60 x: before it\n")
    with chassis.path(LOG).open("ab") as log:
        log.write(b"cut he" + b"\0" * 5000 + f"http://bob:{SECRETS['server']}@files.example.net/x\n".encode())
    members = support.members()
    assert b"\ncut he\nhttp://***@files.example.net/x\n" in members["log/gpon.log"]
    assert holding(members, SECRETS["server"]) == []


def test_of_a_huge_log_the_end_is_taken(chassis, support):
    old = "2026-11-22 03:00:00.000 notice/60 x: old\n"
    new = "2026-11-22 05:10:00.000 notice/60 x: new\n  and its second line\n"
    last = "2026-11-22 05:59:59.000 notice/60 x: last\n"
    chassis.write(LOG, old * 1000000 + new * 3 + last)
    members = support.members()
    assert members["log/last-hour.log"].decode() == new * 3 + last
    kept = members["log/gpon.log"].decode()
    assert kept.startswith(old) and kept.endswith(last) and 3 << 20 < len(kept) <= 4 << 20
    assert "log/gpon.log  the end of /tmp/product/gpon.log" in manifest_of(members)


def test_a_log_without_times_is_told(chassis, support):
    chassis.write(LOG, "something\nelse\n")
    members = support.members()
    assert members["log/gpon.log"] == b"something\nelse\n"
    assert "log/last-hour.log: no line of the log begins with a time" in manifest_of(members)


def test_who_ends_it_finds_nothing_left(chassis, support):
    chassis.start()
    chassis.start_daemon()
    chassis.signal_daemon(signal.SIGSTOP)
    running = chassis.spawn("support", program("gpon-support"), "--wait", "300")
    chassis.wait_for(lambda: "gpon-support" in chassis.run("ls", "-A", "/tmp").stdout, 20, "the beginning of the archive")
    for pid in chassis.sandbox.processes("gpon-support"):
        subprocess.run(["kill", str(pid)], check=True)
    assert running.wait(30) == 1
    chassis.signal_daemon(signal.SIGCONT)
    assert "gpon-support: no archive: ended" in chassis.output("support")
    assert "gpon-support" not in chassis.run("ls", "-A", "/tmp").stdout


# ---- the page ---------------------------------------------------------------------------------------------------------------

PAGE = (REPO / "docs/support.md").read_text()


def part(heading):
    return re.search(rf"^## {re.escape(heading)}\n(.*?)(?=^## |\Z)", PAGE, re.M | re.S)[1]


def unwrapped(text):
    return re.sub(r"\s+", " ", text)


def test_the_commands_of_the_page_do_what_it_says(chassis, support):
    start_home(chassis)
    assert chassis.run("mount", "-t", "tmpfs", "none", "/mnt").returncode == 0  # the sandbox's own
    lines = [re.sub(r" +#.*", "", line) for block in re.findall(r"^```\n(.*?)^```", PAGE, re.M | re.S) for line in block.splitlines()]
    assert len(lines) == 2
    for line, place in zip(lines, ("/tmp", "/mnt")):
        done = chassis.run("env", f"PATH={BIN}:/usr/bin:/bin", "sh", "-c", line, timeout=120)
        assert re.fullmatch(rf"{place}/gpon-support-[^/]+-\d{{8}}-\d{{6}}\.tar\.gz\n", done.stdout), done.stderr
        unpacked = chassis.run("sh", "-c", f"mkdir {place}/x && tar -xzf {done.stdout.strip()} -C {place}/x && ls {place}/x/*")
        assert "MANIFEST" in unpacked.stdout.split()
    members = support.read(done.stdout.strip())
    manifest = manifest_of(members)
    table = re.findall(r"^\| `(\w+)/` \| (.*) \|$", part("What is in it"), re.M)
    assert {folder for folder, _ in table} == {name.split("/")[0] for name in [*members, "crash/"] if "/" in name}
    for folder, holds in table:
        for word in re.findall(r"`([^`]+)`", holds):
            asked = re.search(rf"^ +\d+  {folder}/.*{re.escape(word)}|^{folder}/.*{re.escape(word)}", manifest, re.M)
            assert asked or (word in ("write terminal",) and f"{folder}/running.conf" in members), (folder, word)
    told = support("--blanked").stdout
    assert {line.split(":")[0] for line in told.splitlines()} == set(secret_columns()) and re.fullmatch(r"(\w+:( \d+)+\n)+", told)
    usage = support("--help").stdout
    assert "waited for for 20 seconds (`--wait`)" in unwrapped(PAGE) and "each answer of the daemon (20)" in usage


def test_the_words_of_the_page_are_those_that_announce_secrets(chassis, support):
    listed = re.search(r"- the words (.*?);", unwrapped(part("What is not in it")))[1]
    words = [word for word in re.findall(r"`([^`]+)`", listed) if "://" not in word]
    source = (REPO / "tools/support/secrets.cpp").read_text()
    rules = re.findall(r'\{"([a-z-]+)", \d, \d\}', source)
    assert {word.split()[0] for word in words} == set(rules)
    labels = re.findall(r'"([a-z-]+:)"', source.split("LABELS[] = {")[1].split("}")[0])
    listed = re.search(r"- the labels (.*?);", unwrapped(part("What is not in it")))[1]
    assert {f"{label}" for label in re.findall(r"`([^`]+)`", listed)} == set(labels) - {"model:"}
    lines = [word.replace("USER", "anna").replace("N", "1") + " q8" for word in words]
    chassis.write(CONFIG, "".join(line + "\n" for line in [*lines, "acs http://user:q8@host"]))
    text = support.members()["config/saved.conf"].decode()
    assert text == "".join(line.removesuffix("q8") + "***\n" for line in lines) + "acs http://***@host\n"
