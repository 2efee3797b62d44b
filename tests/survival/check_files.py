#!/usr/bin/env python3
"""Checks what the crash test's runs left in a home folder.

Every picture in an album has exactly one record in the picture library, every movie in the
movies folder has its record and thumbnail, plays (ffprobe) as a plain movie, and a real-time
movie holds what was recorded up to about a second before its run ended. No other file is left.

    check_files.py HOME RUN_LOG... [--tolerance SECONDS] [--expect-full-disk]

Each run log has one event a line: "<wall clock ms> <event> <detail>", as the driver prints
them and the script adds "killed". Prints the figures and one line "N passed, N failed".
"""

import argparse
import os
import plistlib
import re
import subprocess
import sys

PICTURE = re.compile(r".*\.(jpg|JPG|jpeg|JPEG|png|PNG)$")


def boxes(data, begin, end):
    """(type, content begin, end) of the boxes in data[begin:end], as far as they are whole."""
    pos = begin
    while end - pos >= 8:
        size = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        header = 8
        if size == 1:
            size = int.from_bytes(data[pos + 8:pos + 16], "big")
            header = 16
        elif size == 0:
            size = end - pos
        if size < header or pos + size > end:
            return
        yield kind, pos + header, pos + size
        pos += size


def fragmented(path):
    with open(path, "rb") as f:
        data = f.read()
    for kind, begin, end in boxes(data, 0, len(data)):
        if kind == b"moof":
            return True
        if kind == b"moov":
            return any(k == b"mvex" for k, _, _ in boxes(data, begin, end))
    return False


def probe(path):
    """(frames, seconds) of the movie's video, or None when it does not play."""
    # Every frame decoded at its own time (frames of a camera that came late are not re-timed).
    decode = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path,
                             "-fps_mode", "passthrough", "-f", "null", "-"],
                            capture_output=True, text=True)
    if decode.returncode != 0 or decode.stderr.strip():
        return None
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                          "-show_entries", "stream=nb_read_packets:format=duration",
                          "-of", "default=nw=1", path], capture_output=True, text=True)
    values = dict(line.split("=", 1) for line in out.stdout.split() if "=" in line)
    try:
        return int(values["nb_read_packets"]), float(values["duration"])
    except (KeyError, ValueError):
        return None


def read_library(path, key):
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return [record.get(key) for record in plistlib.load(f)]


def read_runs(logs):
    """Per real-time movie: when its first frame was written and when its run stopped it; and
    every status text shown."""
    movies = {}
    statuses = []
    for log in logs:
        events = []
        with open(log, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 2)
                if len(parts) >= 2 and parts[0].isdigit():
                    events.append((int(parts[0]), parts[1], parts[2] if len(parts) > 2 else ""))
        end = max((t for t, e, _ in events if e in ("killed", "quit")), default=None)
        for t, event, detail in events:
            if event == "movie-first-frame":
                movies[detail] = {"first": t, "end": end}
            elif event == "record-stop" and detail in movies:
                movies[detail]["end"] = min(t, movies[detail]["end"] or t)
            elif event == "status":
                # A failure names its movie: the recording ended there (a full disk).
                for base, movie in movies.items():
                    if base + ".mov" in detail:
                        movie["end"] = min(t, movie["end"] or t)
                statuses.append(detail)
    return movies, statuses


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("home")
    parser.add_argument("logs", nargs="+")
    parser.add_argument("--tolerance", type=float, default=1.5)
    # A status text that some run must have shown (how a full disk ended a recording).
    parser.add_argument("--expect-full-disk", default="")
    args = parser.parse_args()

    pictures_root = os.path.join(args.home, "Pictures", "OrvaKest")
    movies_folder = os.path.join(args.home, "Videos", "OrvaKest")
    config = os.path.join(args.home, ".config-test", "kelvarion")
    problems = []
    passed = 0

    # Pictures: exactly one record each.
    records = read_library(os.path.join(pictures_root, "OrvaKestImageLibrary.xml"),
                           "ImageFilename")
    pictures = 0
    allowed = {os.path.join(pictures_root, "OrvaKestImageLibrary.xml")}
    for album in sorted(os.listdir(pictures_root)):
        folder = os.path.join(pictures_root, album)
        if not os.path.isdir(folder) or album == "tn":
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name == "tn" and os.path.isdir(path):
                allowed.update(os.path.join(path, n) for n in os.listdir(path)
                               if n.endswith(".jpg"))
                continue
            if not PICTURE.match(name):
                continue
            allowed.add(path)
            pictures += 1
            count = records.count(path)
            if count == 1:
                passed += 1
            else:
                problems.append(f"picture {path} has {count} records")

    # Movies: a record, a thumbnail, a plain movie that plays, as long as it was recorded.
    movie_records = read_library(os.path.join(movies_folder, "OrvaKestMovieLibrary.xml"),
                                 "MovieFilename")
    runs, statuses = read_runs(args.logs)
    full_disk_texts = [t for t in statuses if args.expect_full_disk and args.expect_full_disk in t]
    allowed.add(os.path.join(movies_folder, "OrvaKestMovieLibrary.xml"))
    movies = 0
    worst_loss = 0.0
    for name in sorted(os.listdir(movies_folder)):
        path = os.path.join(movies_folder, name)
        if not name.endswith(".mov"):
            continue
        movies += 1
        base = name[:-4]
        thumbnail = os.path.join(movies_folder, "tn", base + ".png")
        allowed.update([path, thumbnail])
        played = probe(path)
        trouble = []
        if movie_records.count(path) != 1:
            trouble.append(f"{movie_records.count(path)} records")
        if not os.path.isfile(thumbnail):
            trouble.append("no thumbnail")
        if played is None or played[0] == 0:
            trouble.append("does not play")
        elif fragmented(path):
            trouble.append("still in fragments")
        run = runs.get(base)
        if played and run and run["end"]:
            recorded = (run["end"] - run["first"]) / 1000.0
            loss = recorded - played[1]
            worst_loss = max(worst_loss, loss)
            if loss > args.tolerance:
                trouble.append(f"plays {played[1]:.2f} s of {recorded:.2f} s recorded")
        if trouble:
            problems.append(f"movie {path}: " + ", ".join(trouble))
        else:
            passed += 1
    # A real-time movie whose file is gone must have been shorter than a fragment.
    for base, run in runs.items():
        path = os.path.join(movies_folder, base + ".mov")
        if not os.path.exists(path) and run["end"] and run["end"] - run["first"] > 1500:
            problems.append(f"movie {path} of {(run['end'] - run['first']) / 1000:.1f} s is gone")

    # Nothing else: no temporary file, no file kept aside.
    leftovers = []
    for top in (pictures_root, movies_folder, config):
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                if path not in allowed and path != os.path.join(config, "settings.plist"):
                    leftovers.append(path)
    for path in leftovers:
        problems.append(f"left behind: {path}")
    if args.expect_full_disk and not full_disk_texts:
        problems.append("no recording was told it ended on a full disk with the seconds kept")

    for problem in problems:
        print("LOST:", problem)
    print(f"files checked: {pictures} pictures, {movies} movies; lost: {len(problems)}; "
          f"largest shortfall of a movie: {worst_loss:.2f} s")
    if full_disk_texts:
        print("full disk told as:", full_disk_texts[0])
    print(f"{passed} passed, {len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
