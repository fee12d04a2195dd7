#!/usr/bin/env python3
"""Damaged media and hand-over floods at the real, running player.

    player_floods_test.py ORVA3_EXECUTABLE corrupt|flood

Each part starts the built player in a private home on a private X server (Xvfb) and a private
session bus, with its sound written to a file (SDL's disk driver: float32 stereo, 44.1 kHz).

corrupt: CORRUPT_FILES damaged files of every kind the player opens (made here with ffmpeg and a
    small MOD writer, then damaged reproducibly: bit flips at seeded places, truncations, headers
    alone) are handed over one after another by second starts ("orva3 F file"). After each one
    the player must answer on the bus within ANSWER_S seconds, take the line from the hand-over
    queue, and show at most one message box, which is closed with Enter as a user would. At the
    end a good file handed over the same way must play: the sound written holds its 440 Hz tone.

flood: STARTERS starters at once, each handing over FILES_PER_STARTER files (half of them in one
    command line as the desktop launcher does, "orva3 %F"; half one start per file as a file
    manager does with "orva3 F %f"). The playlist the player saves when it ends on SIGTERM must
    hold every file once, each starter's files in its own order.
"""
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

try:
    import dbus
except ImportError:  # scripts/setup-deps.sh installs python3-dbus
    dbus = None

CORRUPT_FILES = int(os.environ.get("ORVA3_FLOOD_CORRUPT_FILES", "300"))
STARTERS = 10
FILES_PER_STARTER = int(os.environ.get("ORVA3_FLOOD_FILES_PER_STARTER", "100"))
ANSWER_S = 2.0  # the longest the player may leave the bus unanswered
SEED = 27
BURST_GAP_S = 1.6
MAX_BOXES_PER_HANDOVER = 3  # a hand-over this long after the previous one plays at once

MPRIS_NAME = "org.mpris.MediaPlayer2.orva3"
MPRIS_PATH = "/org/mpris/MediaPlayer2"
PLAYER_IFACE = "org.mpris.MediaPlayer2.Player"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
QUEUE_SECTION = "software\\o.r.v.a. 3"


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


# ------------------------------------------------------------------------------------ media


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True, stdin=subprocess.DEVNULL)


AUDIO_SINE = ["-f", "lavfi", "-i", "sine=frequency=523:duration=1"]
VIDEO_SRC = ["-f", "lavfi", "-i", "testsrc=size=96x64:rate=15:duration=1"] + AUDIO_SINE
TAGS = ["-metadata", "title=Damaged", "-metadata", "artist=Floods", "-metadata", "album=Durability"]

# kind -> (extension, ffmpeg arguments before the output name)
SOURCES = {
    "mp3": ("mp3", AUDIO_SINE + ["-ac", "2", "-c:a", "libmp3lame", "-b:a", "64k"] + TAGS),
    "ogg": ("ogg", AUDIO_SINE + ["-ac", "2", "-c:a", "libvorbis"] + TAGS),
    "wma": ("wma", AUDIO_SINE + ["-ac", "2", "-c:a", "wmav2", "-b:a", "64k"] + TAGS),
    "wav": ("wav", AUDIO_SINE + ["-ac", "2", "-ar", "22050", "-c:a", "pcm_s16le"]),
    "flac": ("flac", AUDIO_SINE + ["-ac", "2", "-c:a", "flac"] + TAGS),
    "opus": ("opus", AUDIO_SINE + ["-ac", "2", "-c:a", "libopus", "-b:a", "48k"] + TAGS),
    "m4a": ("m4a", AUDIO_SINE + ["-ac", "2", "-c:a", "aac", "-b:a", "64k"] + TAGS),
    "mp4": ("mp4", VIDEO_SRC + ["-c:v", "mpeg4", "-c:a", "aac", "-shortest"]),
    "mkv": ("mkv", VIDEO_SRC + ["-c:v", "mpeg4", "-c:a", "libvorbis", "-shortest"]),
    "avi": ("avi", VIDEO_SRC + ["-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest"]),
}


def write_mod(path):
    """A small four-channel ProTracker module: one looped sample, one pattern played twice."""
    sample = bytes((40 if (i // 16) % 2 else -40) & 0xFF for i in range(2048))
    head = b"Floods test module".ljust(20, b"\0")
    for n in range(31):
        if n == 0:
            head += b"square".ljust(22, b"\0") + struct.pack(">HBBHH", len(sample) // 2, 0, 48, 0, len(sample) // 2)
        else:
            head += b"".ljust(22, b"\0") + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    head += bytes([2, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    periods = [428, 381, 339, 320, 285, 254, 226, 214]
    for row in range(0, 64, 4):
        period = periods[(row // 4) % len(periods)]
        cell = (row * 4 + 0) * 4
        pattern[cell : cell + 4] = bytes([0x00 | (period >> 8), period & 0xFF, 0x10, 0x00])
    with open(path, "wb") as f:
        f.write(head + bytes(pattern) + sample)


def make_sources(folder):
    sources = {}
    for kind, (ext, args) in SOURCES.items():
        path = os.path.join(folder, f"source.{ext}")
        ffmpeg(*args, path)
        sources[kind] = path
    sources["mod"] = os.path.join(folder, "source.mod")
    write_mod(sources["mod"])
    return sources


def flip_bits(data, ratio, rng, limit=None):
    """zzuf's way: every bit of the first limit bytes flips with the given probability."""
    data = bytearray(data)
    n = len(data) if limit is None else min(limit, len(data))
    if n == 0:
        return bytes(data)
    flips = rng.random((n, 8)) < ratio
    mask = np.packbits(flips, axis=1).reshape(n)
    head = np.frombuffer(bytes(data[:n]), dtype=np.uint8) ^ mask
    data[:n] = head.tobytes()
    return bytes(data)


def damage(data, variant, seed):
    """One reproducible damage of data; returns (bytes, description)."""
    rng = np.random.default_rng(seed)
    pick = random.Random(seed)
    if variant == 0:
        cut = int(len(data) * pick.uniform(0.05, 0.95))
        return data[:cut], f"cut at {cut}"
    if variant == 1:
        cut = min(len(data), pick.choice([4, 12, 32, 64, 128, 512, 1084, 4096]))
        return data[:cut], f"first {cut} bytes only"
    if variant in (2, 3):
        ratio = pick.choice([0.0005, 0.002, 0.004, 0.01])
        return flip_bits(data, ratio, rng), f"bits flipped at {ratio}"
    if variant == 4:
        return flip_bits(data, 0.02, rng, limit=4096), "header bits flipped at 0.02"
    flipped = flip_bits(data, 0.004, rng)
    cut = int(len(data) * pick.uniform(0.1, 0.9))
    return flipped[:cut], f"bits flipped at 0.004, cut at {cut}"


def make_damaged(folder, sources, count):
    """count damaged files, the kinds taking turns so that any count covers every kind."""
    kinds = sorted(sources)
    files = []
    for i in range(count):
        kind = kinds[i % len(kinds)]
        j = i // len(kinds)
        with open(sources[kind], "rb") as f:
            data = f.read()
        # Headers alone first: files that never open, so that a walk over earlier rows shows.
        damaged, how = damage(data, (1, 0, 2, 4, 3, 5)[j % 6], SEED * 100003 + i)
        path = os.path.join(folder, f"d{i:03d}.{os.path.splitext(sources[kind])[1][1:]}")
        with open(path, "wb") as f:
            f.write(damaged)
        files.append((path, f"{kind} {how}"))
    return files


def dominant_frequency(raw_path, offset, seconds):
    """The strongest frequency and the RMS of the left channel of the float32 stereo 44.1 kHz
    sound written from byte offset on."""
    with open(raw_path, "rb") as f:
        f.seek(offset - offset % 8)
        data = f.read(int(seconds * 44100) * 8)
    samples = np.frombuffer(data[: len(data) - len(data) % 8], dtype=np.float32).reshape(-1, 2)[:, 0]
    if len(samples) < 4410:
        return 0.0, 0.0
    rms = float(np.sqrt(np.mean(samples.astype(np.float64) ** 2)))
    spectrum = np.abs(np.fft.rfft(samples * np.hanning(len(samples))))
    return float(np.argmax(spectrum[1:]) + 1) * 44100.0 / len(samples), rms


# ------------------------------------------------------------------------------- the player


class PlayerSession:
    """A private home, X server, session bus and one running player."""

    def __init__(self, orva3, name):
        self.orva3 = orva3
        self.work = tempfile.mkdtemp(prefix=f"orva3-{name}.")
        self.home = os.path.join(self.work, "home")
        self.config = os.path.join(self.work, "config")
        self.runtime = os.path.join(self.work, "run")
        for d in (self.home, self.config, os.path.join(self.work, "data"), self.runtime):
            os.makedirs(d, mode=0o700, exist_ok=True)
        with open(os.path.join(self.home, "orva3.ini"), "w") as f:
            f.write("[SYSTEM]\nFIRST=0\nLOGO=0\n")
        self.sound = os.path.join(self.work, "heard.raw")
        self.queue_file = os.path.join(self.config, "orva3", "registry.ini")
        self.xvfb = self.bus_daemon = self.player = None
        self.player_log = None
        self.dialog_of = {}  # window id -> whether it is a dialog
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("ORVA3_", "XDG_", "DBUS_", "QT_"))}
        self.env.update(
            ORVA3_HOME=self.home,
            XDG_CONFIG_HOME=self.config,
            XDG_DATA_HOME=os.path.join(self.work, "data"),
            XDG_CACHE_HOME=os.path.join(self.work, "cache"),
            XDG_RUNTIME_DIR=self.runtime,
            HOME=self.work,
            SDL_AUDIODRIVER="disk",
            SDL_DISKAUDIOFILE=self.sound,
            QT_QPA_PLATFORM="xcb",
        )

    # -- set-up and tear-down
    def start(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        display = b""
        deadline = time.monotonic() + 20
        while not display.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            display += chunk
        os.close(r)
        if not display.strip():
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display.decode().strip()

        self.bus_daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        address = self.bus_daemon.stdout.readline().decode().strip()
        if not address:
            raise Failure("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus = dbus.bus.BusConnection(address)

        self.player_log = open(os.path.join(self.work, "player.log"), "wb")
        self.player = subprocess.Popen([self.orva3], env=self.env, cwd=self.work, stdin=subprocess.DEVNULL,
                                       stdout=self.player_log, stderr=subprocess.STDOUT)
        # The remote control may come up late in start-up: wait for its name.
        deadline = time.monotonic() + 60
        while not self.bus.name_has_owner(MPRIS_NAME):
            self.check_alive("starting")
            if time.monotonic() > deadline:
                raise Failure("the player's MPRIS2 name did not appear within 60 s")
            time.sleep(0.1)
        self.probe("start-up")

    def stop(self):
        for proc in (self.player, self.bus_daemon, self.xvfb):
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()
        if self.player_log:
            self.player_log.close()

    def cleanup(self, keep):
        if keep:
            log(f"# kept for a look: {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def tail_log(self):
        try:
            with open(os.path.join(self.work, "player.log"), "rb") as f:
                return f.read()[-3000:].decode(errors="replace")
        except OSError:
            return ""

    def check_alive(self, when):
        rc = self.player.poll()
        if rc is not None:
            raise Failure(f"the player ended ({rc}, signal {-rc if rc < 0 else 0}) {when}\n{self.tail_log()}")

    # -- talking to it
    def messenger(self, args, timeout=20):
        """One later start of the program; returns its run time."""
        t0 = time.monotonic()
        try:
            done = subprocess.run([self.orva3, *args], env=self.env, cwd=self.work, timeout=timeout,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except subprocess.TimeoutExpired:
            raise Failure(f"a start handing over {args[:2]} did not end within {timeout} s")
        if done.returncode != 0:
            raise Failure(f"a start handing over {args[:2]} ended with {done.returncode}: {done.stderr[-500:]}")
        return time.monotonic() - t0

    def mpris(self, prop):
        obj = self.bus.get_object(MPRIS_NAME, MPRIS_PATH, introspect=False)
        return obj.Get(PLAYER_IFACE, prop, dbus_interface=PROPS_IFACE, timeout=ANSWER_S)

    def probe(self, when):
        """A round trip through the player's event loop; fails when it takes over ANSWER_S."""
        self.check_alive(when)
        t0 = time.monotonic()
        try:
            self.mpris("PlaybackStatus")
        except dbus.DBusException as e:
            self.check_alive(when)
            raise Failure(f"the player did not answer within {ANSWER_S} s {when}: {e.get_dbus_name()}")
        took = time.monotonic() - t0
        if took > ANSWER_S:
            raise Failure(f"the player took {took:.2f} s to answer {when}")
        return took

    def queued(self):
        """How many hand-over lines wait in the queue (the per-user store's numbered values)."""
        try:
            with open(self.queue_file, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return 0
        count, inside = 0, False
        for line in text.splitlines():
            s = line.strip()
            if s.startswith("[") and s.endswith("]"):
                inside = s[1:-1].strip("\\").lower() == QUEUE_SECTION
            elif inside and re.match(r"^\d+\s*=", s):
                count += 1
        return count

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=10)
        return done.returncode, done.stdout.decode(errors="replace")

    def boxes(self):
        """The player's dialog windows that show now (its message boxes in these tests)."""
        rc, out = self.xdotool("search", "--onlyvisible", "--pid", str(self.player.pid), "--name", "")
        found = []
        for wid in out.split():
            if wid not in self.dialog_of:
                prop = subprocess.run(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE"], env=self.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
                self.dialog_of[wid] = b"_NET_WM_WINDOW_TYPE_DIALOG" in prop.stdout
            if self.dialog_of[wid]:
                found.append(wid)
        return found

    def close_boxes(self, when):
        """Closes every box that shows with Enter, as a user would; returns their captions."""
        captions = []
        for _ in range(200):
            shown = self.boxes()
            if not shown:
                return captions
            wid = shown[-1]
            captions.append(self.xdotool("getwindowname", wid)[1].strip())
            self.xdotool("windowfocus", "--sync", wid)
            self.xdotool("key", "--clearmodifiers", "Return")
            for _ in range(40):
                if wid not in self.boxes():
                    break
                time.sleep(0.05)
            else:
                raise Failure(f"a message box ('{captions[-1]}') did not close on Enter {when}")
            self.probe(when)
        raise Failure(f"more than 200 message boxes in a row {when}")

    def settle(self, when, timeout=30.0):
        """Waits until the hand-over queue is empty, answering the player's boxes meanwhile;
        returns the captions of the boxes closed. The player must answer throughout."""
        captions = []
        deadline = time.monotonic() + timeout
        quiet = 0
        while True:
            self.probe(when)
            captions += self.close_boxes(when)
            if self.queued() == 0:
                quiet += 1
                if quiet >= 3:  # the last line ran: its box, if any, had time to show
                    return captions
            else:
                quiet = 0
            if time.monotonic() > deadline:
                raise Failure(f"{self.queued()} hand-over lines still queued {timeout:.0f} s later {when}")
            time.sleep(0.05)

    def end_with_sigterm(self, timeout=15):
        """SIGTERM ends the player the ordinary way: it saves and exits with 0."""
        self.player.send_signal(signal.SIGTERM)
        try:
            rc = self.player.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the player did not end within {timeout} s of SIGTERM")
        if rc != 0:
            raise Failure(f"the player ended with {rc} on SIGTERM (signal {-rc if rc < 0 else 0})\n"
                          f"{self.tail_log()}")
        return rc

    def saved_playlists(self):
        """The playlists named in the settings' PLAYLISTS section: {file: [entry paths]}."""
        files, inside = [], False
        with open(os.path.join(self.home, "orva3.ini"), encoding="utf-8", errors="replace") as f:
            for line in f.read().splitlines():
                s = line.strip()
                if s.startswith("["):
                    inside = s.upper() == "[PLAYLISTS]"
                elif inside and re.match(r"(?i)^file\d+=", s):
                    files.append(s.split("=", 1)[1])
        lists = {}
        for path in files:
            folder = os.path.dirname(path)
            entries = []
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f.read().splitlines():
                    if not line:
                        continue
                    entry = line[1:] if path.lower().endswith(".pla") else line
                    if entry.startswith("#"):
                        continue
                    entries.append(os.path.normpath(os.path.join(folder, entry)))
            lists[path] = entries
        return lists


# ------------------------------------------------------------------------------------ parts


def part_corrupt(session):
    media = os.path.join(session.work, "media")
    os.makedirs(media)
    sources = make_sources(media)
    damaged = make_damaged(media, sources, CORRUPT_FILES)
    good = os.path.join(media, "good.mp3")
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-ac", "2", "-c:a", "libmp3lame", good)
    log(f"# {len(damaged)} damaged files of {len(sources)} kinds")

    session.start()
    worst_probe, worst_boxes, total_boxes, worst_start = 0.0, (0, ""), 0, 0.0
    t_all = time.monotonic()
    for n, (path, how) in enumerate(damaged):
        name = os.path.basename(path)
        when = f"after {name} ({how})"
        worst_start = max(worst_start, session.messenger(["F", path]))
        captions = session.settle(when)
        total_boxes += len(captions)
        if len(captions) > worst_boxes[0]:
            worst_boxes = (len(captions), name)
        # A file handed over shows its own box, and those of the rows the automatic advance
        # tries when a short file ends; boxes that grow with the rows handed over before are a
        # pile that would stand between the user and every later file.
        if len(captions) > MAX_BOXES_PER_HANDOVER:
            raise Failure(f"{len(captions)} message boxes {when}: {captions[:5]}")
        worst_probe = max(worst_probe, session.probe(when))
    took = time.monotonic() - t_all
    log(f"ok - {len(damaged)} damaged files handed over in {took:.0f} s; the player answered every time "
        f"(slowest answer {worst_probe * 1000:.0f} ms, slowest start {worst_start * 1000:.0f} ms); "
        f"{total_boxes} message boxes closed, at most {worst_boxes[0]} for one file ({worst_boxes[1]})")

    # Files of a burst only join the playlist (and its scan reads them); the user then steps
    # through it with Next, so that every damaged row is opened for playing too. The call's
    # answer waits for a box the walk shows, so it is sent without waiting for one.
    # One pass: the walk ends when the row playing comes before the one that played last.
    t_walk, walk_boxes, presses, last_row = time.monotonic(), 0, 0, -1
    player = session.bus.get_object(MPRIS_NAME, MPRIS_PATH, introspect=False)
    while presses < len(damaged):
        presses += 1
        player.Next(dbus_interface=PLAYER_IFACE, ignore_reply=True)
        walk_boxes += len(session.settle(f"after Next number {presses} over the damaged files"))
        row = re.search(r"/d(\d+)\.\w+$", str(session.mpris("Metadata").get("xesam:url", "")))
        if row and int(row.group(1)) < last_row:
            break
        last_row = int(row.group(1)) if row else last_row
    log(f"ok - Next pressed {presses} times, once through them, in {time.monotonic() - t_walk:.0f} s; "
        f"{walk_boxes} message boxes closed")

    # A box left open a while: the player answers meanwhile, and the files handed over behind it
    # are not lost; they run, in their order, once the box is closed.
    blocker = os.path.join(media, "blocker.mp3")
    with open(sources["mp3"], "rb") as f, open(blocker, "wb") as out:
        out.write(f.read()[:32])
    behind = []
    for k in range(3):
        behind.append(os.path.join(media, f"behind {k}.mp3"))
        shutil.copyfile(sources["mp3"], behind[-1])
    time.sleep(BURST_GAP_S)
    session.messenger(["F", blocker])
    deadline = time.monotonic() + 10
    while not session.boxes():
        session.probe("waiting for the box of a file that does not open")
        if time.monotonic() > deadline:
            raise Failure(f"no message box for {blocker}, a file that cannot open")
        time.sleep(0.05)
    for path in behind:
        session.messenger(["F", path])
        session.probe(f"with a box open, after handing over {os.path.basename(path)}")
    waiting = session.queued()
    session.settle("after closing the box")
    log(f"ok - with a box open the player answered; {waiting} of the {len(behind)} files handed over "
        f"behind it waited in the queue until it closed")

    # The good file, after the burst rule's gap so that it plays at once.
    time.sleep(BURST_GAP_S)
    session.messenger(["F", good])
    session.settle(f"after the good file {good}")
    deadline = time.monotonic() + 10
    url = status = ""
    while time.monotonic() < deadline:
        session.close_boxes("waiting for the good file to play")
        meta = session.mpris("Metadata")
        url, status = str(meta.get("xesam:url", "")), str(session.mpris("PlaybackStatus"))
        if url.endswith("/good.mp3") and status == "Playing":
            break
        time.sleep(0.1)
    else:
        raise Failure(f"the good file does not play after the damaged ones (status {status}, track {url})")
    offset = os.path.getsize(session.sound)
    time.sleep(2.0)
    freq, rms = dominant_frequency(session.sound, offset, 1.5)
    if abs(freq - 440) > 5 or rms < 0.05:
        raise Failure(f"the sound after the good file is {freq:.1f} Hz at RMS {rms:.3f}, not its 440 Hz tone")
    log(f"ok - the good file plays after them: {freq:.1f} Hz at RMS {rms:.2f}")
    session.check_alive("at the end")

    # "Default" holds every file handed over, once and in order; or, when the walk took longer
    # than its reuse time (8.64 s), only those handed over after the walk.
    rc = session.end_with_sigterm()
    last = [os.path.normpath(p) for p in [blocker, *behind, good]]
    everything = [os.path.normpath(p) for p, _ in damaged] + last
    holding = [entries for entries in session.saved_playlists().values() if last[0] in entries]
    if holding not in ([everything], [last]):
        raise Failure(f"the saved playlists hold {holding}, not the {len(everything)} or the last "
                      f"{len(last)} files handed over")
    log(f"ok - the player ended with {rc} on SIGTERM; its saved playlist holds the "
        f"{len(holding[0])} files handed over since \"Default\" was last emptied, in order")


def part_flood(session):
    media = os.path.join(session.work, "media")
    os.makedirs(media)
    tone = os.path.join(media, "tone.mp3")
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=330:duration=1", "-ac", "2", "-c:a", "libmp3lame", tone)
    starters = []
    for s in range(STARTERS):
        folder = os.path.join(media, f"starter {s:02d}")  # a space, as real folders have
        os.makedirs(folder)
        files = []
        for k in range(FILES_PER_STARTER):
            path = os.path.join(folder, f"track {k:03d}.mp3")
            os.link(tone, path)
            files.append(path)
        starters.append(files)

    session.start()
    gate = threading.Barrier(STARTERS)
    errors = []

    def run_starter(s, files):
        try:
            gate.wait()
            if s % 2 == 0:
                session.messenger(files, timeout=120)  # the launcher's "orva3 %F"
            else:
                for path in files:  # "orva3 F %f", one start per file
                    session.messenger(["F", path], timeout=60)
        except Exception as e:  # reported below, on the main thread
            errors.append(f"starter {s}: {e}")

    t0 = time.monotonic()
    threads = [threading.Thread(target=run_starter, args=(s, f)) for s, f in enumerate(starters)]
    for t in threads:
        t.start()
    while any(t.is_alive() for t in threads):
        session.probe("while the starters hand over")
        time.sleep(0.2)
    for t in threads:
        t.join()
    if errors:
        raise Failure("; ".join(errors[:3]))
    handed = time.monotonic() - t0
    boxes = session.settle("after the flood", timeout=120)
    if boxes:
        raise Failure(f"{len(boxes)} message boxes for good files: {boxes[:3]}")
    drained = time.monotonic() - t0
    rc = session.end_with_sigterm()
    log(f"ok - {STARTERS} starters handed over {STARTERS * FILES_PER_STARTER} files in {handed:.1f} s, "
        f"all run {drained:.1f} s after the start; the player ended with {rc} on SIGTERM")

    lists = session.saved_playlists()
    wanted = {os.path.normpath(p): (s, k) for s, files in enumerate(starters) for k, p in enumerate(files)}
    holding = [(path, entries) for path, entries in lists.items() if any(e in wanted for e in entries)]
    if len(holding) != 1:
        raise Failure(f"the handed-over files are in {len(holding)} saved playlists, not one: {list(lists)}")
    path, entries = holding[0]
    seen, last = {}, [-1] * STARTERS
    for pos, e in enumerate(entries):
        if e not in wanted:
            raise Failure(f"{path} holds {e}, which no starter handed over")
        if e in seen:
            raise Failure(f"{e} arrived twice (rows {seen[e]} and {pos}) in {path}")
        seen[e] = pos
        s, k = wanted[e]
        if k < last[s]:
            raise Failure(f"starter {s}'s file {k} came after its file {last[s]} in {path}")
        last[s] = k
    missing = [p for p in wanted if p not in seen]
    if missing:
        raise Failure(f"{len(missing)} files never arrived, the first {missing[:3]}")
    log(f"ok - the saved playlist {os.path.basename(path)} holds all {len(entries)} files once, "
        f"each starter's in its order")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("corrupt", "flood"):
        print(__doc__)
        return 2
    orva3, part = os.path.abspath(sys.argv[1]), sys.argv[2]
    for tool in ("Xvfb", "xdotool", "xprop", "ffmpeg", "dbus-daemon"):
        if not shutil.which(tool):
            print(f"FAIL: {tool} is missing (scripts/setup-deps.sh installs it)")
            return 1
    if dbus is None:
        print("FAIL: python3-dbus is missing (scripts/setup-deps.sh installs it)")
        return 1
    session = PlayerSession(orva3, part)
    failed = False
    try:
        (part_corrupt if part == "corrupt" else part_flood)(session)
    except Failure as e:
        failed = True
        print(f"FAIL: {e}")
    finally:
        session.stop()
        session.cleanup(keep=failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
