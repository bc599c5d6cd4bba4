#!/usr/bin/env python3
"""Splits the content into what the page's first frame needs and what may come after it.

  split_content.py CONTENT FALLBACK_FONT OUT

OUT/first is the folder packed into the data file that loads before the first frame: the content
without the later files, the fallback font replaced by its subset, and late.json, the index of the
later files (each one's size, and a picture's width and height) that the game stands in for until
they arrive. OUT/late/NAME.pack holds the later files of one pack, joined in the index's order.

Later files: the pictures only the levels after the first use (a pack per level, in the levels'
order), the sounds (one pack, needed at the first tap) and the music (off on a first visit: last).
"""
import json
import os
import shutil
import struct
import sys
from pathlib import Path


def asset_strings(value):
    """Every string of a JSON document that names a picture or a sound."""
    if isinstance(value, dict):
        for item in value.values():
            yield from asset_strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from asset_strings(item)
    elif isinstance(value, str) and value.endswith(('.png', '.wav')):
        yield os.path.normpath(value)


def music_clips(value):
    """The clips of the music tracks: they are wanted only once the player turns the music on."""
    if isinstance(value, dict):
        if value.get('type') == 'MusicTrack' and isinstance(value.get('clip'), dict):
            yield os.path.normpath(value['clip'].get('asset', ''))
        for item in value.values():
            yield from music_clips(item)
    elif isinstance(value, list):
        for item in value:
            yield from music_clips(item)


def level_templates(content):
    """The level templates in the order the game plays them (M_Level's LevelPrefabs)."""
    game = json.loads((content / 'scenes/game.json').read_text())
    found = []

    def walk(value):
        if isinstance(value, dict):
            prefabs = value.get('LevelPrefabs')
            if isinstance(prefabs, list):
                found.extend(os.path.normpath(p['template']) for p in prefabs if isinstance(p, dict) and 'template' in p)
            for item in value.values():
                walk(item)
        elif isinstance(value, list):
            for item in value:
                walk(item)

    walk(game)
    return found


def png_size(path):
    data = path.read_bytes()[:24]
    if len(data) < 24 or data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        sys.exit(f'{path}: expected a PNG image, found data that is not PNG')
    return struct.unpack('>II', data[16:24])


def main():
    content, font, out = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    documents = {}
    for path in sorted(content.rglob('*.json')):
        rel = path.relative_to(content).as_posix()
        try:
            documents[rel] = json.loads(path.read_text())
        except ValueError as error:
            sys.exit(f'{path}: {error}')
    levels = level_templates(content)
    # What the boot, the screens, the first level and everything but the later levels name comes first.
    early = set()
    for rel, document in documents.items():
        if rel not in levels[1:]:
            early.update(asset_strings(document))
    music = set()
    for document in documents.values():
        music.update(music_clips(document))
    packs = [('sounds', []), *[(Path(level).stem.lower(), []) for level in levels[1:]], ('music', [])]
    by_name = dict(packs)
    placed = set()
    for rel in sorted(early):
        if rel.endswith('.wav'):
            by_name['music' if rel in music else 'sounds'].append(rel)
            placed.add(rel)
    for level in levels[1:]:
        for rel in dict.fromkeys(asset_strings(documents.get(level, {}))):
            if rel in early or rel in placed or not (content / rel).is_file():
                continue
            by_name[Path(level).stem.lower()].append(rel)
            placed.add(rel)

    if out.exists():
        shutil.rmtree(out)
    first, late = out / 'first', out / 'late'
    late.mkdir(parents=True)
    for path in sorted(content.rglob('*')):
        rel = path.relative_to(content).as_posix()
        if path.is_dir() or rel in placed:
            continue
        target = first / rel
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(font if path.name == font.name else path, target)
    index = []
    for name, files in packs:
        if not files:
            continue
        entries = []
        with open(late / f'{name}.pack', 'wb') as pack:
            for rel in files:
                data = (content / rel).read_bytes()
                pack.write(data)
                entry = {'path': rel, 'bytes': len(data)}
                if rel.endswith('.png'):
                    entry['width'], entry['height'] = png_size(content / rel)
                entries.append(entry)
        index.append({'name': name, 'files': entries})
    (first / 'late.json').write_text(json.dumps({'packs': index}, separators=(',', ':')) + '\n')


if __name__ == '__main__':
    main()
