#!/usr/bin/python3
"""A stand-in for yt-dlp in the tests: it checks its arguments the way this
program must pass them, prints what yt-dlp prints (one JSON line per flat
entry, every non-ASCII character as \\uXXXX, "duration": null on some entries,
warnings on standard error), writes the output file of a download, and can
wait or hang. It never touches the network.

Its behaviour comes from "scenario.json" beside the path it was started as:
  searchTotal   how many videos any search finds (default 120)
  playlistCount how many entries a playlist has (default 5)
  audio         a file copied as the downloaded audio (default: a few bytes)
  extension     the downloaded file's extension (default "m4a")
  failIds       video ids whose download fails
  hang          "search", "download", "version" or "all": never answers
  gate          a path: waits until that file exists before answering
  version       what --version prints (default "2099.01.01")
Each run appends its arguments as one JSON line to "calls.log" there.
"""
import json
import os
import re
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(sys.argv[0]))
OPTIONS_WITH_VALUE = {"-f", "-o"}
FLAGS = {"--flat-playlist", "--dump-json", "--no-playlist", "--no-progress", "--no-warnings", "--quiet",
         "--embed-chapters", "--no-overwrites", "--version"}

TITLES = [
    "Caf\u00e9 del Mar \u2013 Ibiza \u2116{n}",
    "\u65e5\u672c\u8a9e\u306e\u30bf\u30a4\u30c8\u30eb {n}",
    "Music \U0001F3B5 {n}",
    "Rock & \"Roll\" <live> {n}",
]


def scenario():
    try:
        with open(os.path.join(HERE, "scenario.json"), encoding="utf-8") as file:
            return json.load(file)
    except FileNotFoundError:
        return {}


def fail(message, code=2):
    sys.stderr.write("Usage: yt-dlp [OPTIONS] URL [URL...]\n\nyt-dlp: error: %s\n" % message)
    sys.exit(code)


def parse(arguments):
    if not arguments or arguments[0] != "--ignore-config":
        fail("--ignore-config must come first")
    options, positional, index = {}, [], 1
    while index < len(arguments):
        word = arguments[index]
        if word == "--":
            positional = arguments[index + 1:]
            break
        if word in OPTIONS_WITH_VALUE:
            if index + 1 >= len(arguments):
                fail("%s option requires an argument" % word)
            options[word] = arguments[index + 1]
            index += 2
            continue
        if word in FLAGS:
            options[word] = True
            index += 1
            continue
        fail("no such option: %s" % word if word.startswith("-") else "positional argument %r before --" % word)
    if "--version" not in options and len(positional) != 1:
        fail("exactly one URL after -- expected")
    return options, positional


def wait(settings, stage):
    if settings.get("hang") in (stage, "all"):
        time.sleep(3600)
    gate = settings.get("gate")
    while gate and not os.path.exists(gate):
        time.sleep(0.02)


def entry(n, query):
    video_id = "vid%08d" % n
    item = {"_type": "url", "ie_key": "Youtube", "id": video_id,
            "url": "https://www.youtube.com/watch?v=" + video_id,
            "title": TITLES[n % len(TITLES)].format(n=n), "description": None,
            "duration": None if n % 3 == 0 else 213.0 + n,
            "channel_id": "UCchannel%04d" % n,
            "channel": None if n % 5 == 0 else "Cha\u00eene %d" % n,
            "channel_url": "https://www.youtube.com/channel/UCchannel%04d" % n,
            "thumbnails": [{"url": "https://i.ytimg.com/vi/%s/hqdefault.jpg" % video_id, "height": 270}],
            "timestamp": None, "view_count": 1000 + n, "live_status": None,
            "webpage_url": "https://www.youtube.com/watch?v=" + video_id, "webpage_url_basename": "watch",
            "extractor": "youtube", "extractor_key": "Youtube", "playlist": query, "playlist_id": query,
            "playlist_index": n, "epoch": 1700000000,
            "_version": {"version": "2023.03.04", "release_git_head": None, "repository": "yt-dlp/yt-dlp"}}
    if n % 4 == 1 and item["duration"] is not None:
        item["duration_string"] = "%d:%02d" % divmod(int(item["duration"]), 60)
    return item


def search(settings, target):
    match = re.fullmatch(r"ytsearch(\d+):(.*)", target, re.S)
    if not match:
        fail("not a search: %r" % target, 1)
    count, query = int(match.group(1)), match.group(2)
    sys.stderr.write("WARNING: [youtube:search] Falling back to generic n_entries\n")
    for n in range(1, min(count, settings.get("searchTotal", 120)) + 1):
        print(json.dumps(entry(n, query)), flush=False)


def playlist(settings, target):
    list_id = target.split("list=", 1)[1]
    if list_id == "PLmissing":
        sys.stderr.write("ERROR: [youtube:tab] %s: The playlist does not exist.\n" % list_id)
        sys.exit(1)
    sys.stderr.write("WARNING: [youtube:tab] YouTube said: INFO - 1 unavailable video is hidden\n")
    for n in range(1, settings.get("playlistCount", 5) + 1):
        item = {"_type": "url", "ie_key": "Youtube", "id": "pl%09d" % n,
                "url": "https://www.youtube.com/watch?v=pl%09d" % n,
                "title": "Playlist entry %d \u00e0 \u00e9couter" % n, "duration": 61.0 * n,
                "uploader": "Uploader %d" % n, "channel": None, "playlist_id": list_id}
        print(json.dumps(item))


def download(settings, options, target):
    video_id = target.split("v=", 1)[1]
    if video_id in settings.get("failIds", []):
        sys.stderr.write("ERROR: [youtube] %s: Video unavailable\n" % video_id)
        sys.exit(1)
    if not options.get("-f", "").startswith("bestaudio"):
        fail("unexpected format %r" % options.get("-f"))
    path = options["-o"].replace("%(ext)s", settings.get("extension", "m4a"))
    if "--no-overwrites" in options and os.path.exists(path):
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    partial = path + ".part"
    if settings.get("audio"):
        shutil.copyfile(settings["audio"], partial)
    else:
        with open(partial, "wb") as file:
            file.write(b"fake audio of " + video_id.encode())
    os.replace(partial, path)


def main():
    arguments = sys.argv[1:]
    with open(os.path.join(HERE, "calls.log"), "a", encoding="utf-8") as log:
        log.write(json.dumps(arguments) + "\n")
    options, positional = parse(arguments)
    settings = scenario()
    if "--version" in options:
        wait(settings, "version")
        print(settings.get("version", "2099.01.01"))
        return
    target = positional[0]
    if target.startswith("ytsearch"):
        wait(settings, "search")
        return search(settings, target)
    if "list=" in target and "--no-playlist" not in options:
        wait(settings, "search")
        return playlist(settings, target)
    if "v=" in target and "-o" in options:
        wait(settings, "download")
        return download(settings, options, target)
    fail("nothing to do with %r" % target, 1)


main()
