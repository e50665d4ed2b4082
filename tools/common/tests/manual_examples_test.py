#!/usr/bin/env python3
"""Every example of the manuals, run as written.

  manual_examples_test.py SOURCE_DIR BUILD_DIR WORK

A manual's example is an indented block whose first line is a command (a
tool of build-demo/bin, a script of scripts/, or printf, export, mkdir, cat
or an environment assignment in front of one of those). The blocks of one
manual run in its order, each in a bash of its own with errexit and
pipefail, in a folder laid out as a checkout after scripts/demo (samples,
models and scripts of the source tree, build-demo the build under test), for
a user whose home is a fresh folder and who has set no VLM_ variable. A
block that fails fails the test with its output. Devices an example started
(out/*/pid) are stopped when its manual ends. A paragraph that closes a
parenthesis it never opened, the fragment an edit left of a sentence, fails
it too.
"""
import os
import re
import shutil
import subprocess
import sys

source, build, work = sys.argv[1:4]
MANUALS = ['README.md', 'driver/README.md', 'platform/README.md', 'models/README.md', 'bench/README.md']
MANUALS += sorted(os.path.join('tools', d, 'README.md') for d in os.listdir(os.path.join(source, 'tools'))
                  if os.path.isfile(os.path.join(source, 'tools', d, 'README.md')))
COMMAND = re.compile(r'^(?:[A-Z_]+=\S*\s+)*(?:build-demo/bin/|scripts/|printf |export |mkdir |cat )')


def blocks(text):
    """The indented blocks of a manual: each a list of lines, the indent taken off."""
    out, current, blank = [], [], True
    for line in text.split('\n'):
        if line.startswith('    ') and (current or blank):
            current.append(line[4:])
        elif line.strip() == '' and current:
            current.append('')
        else:
            if current:
                out.append(current)
            current = []
        blank = line.strip() == ''
    if current:
        out.append(current)
    return ['\n'.join(b).strip('\n') + '\n' for b in out]


def fragments(text):
    """The prose paragraphs that close a parenthesis they never opened (code spans aside)."""
    paragraphs, current = [], []
    for line in text.split('\n') + ['']:
        if not line.strip() or line.startswith(('    ', '|', '#')):
            if current:
                paragraphs.append(' '.join(current))
            current = []
        else:
            current.append(line.strip())
    out = []
    for p in paragraphs:
        depth = 0
        for ch in re.sub(r'`[^`]*`', '', p):
            depth += {'(': 1, ')': -1}.get(ch, 0)
            if depth < 0:
                out.append(p)
                break
    return out


def stop_devices(checkout):
    out = os.path.join(checkout, 'out')
    for state in sorted(os.listdir(out)) if os.path.isdir(out) else []:
        if os.path.isfile(os.path.join(out, state, 'pid')):
            subprocess.run([os.path.join(source, 'scripts', 'device'), 'stop', os.path.join(out, state)])


shutil.rmtree(work, ignore_errors=True)
failures, ran = [], 0
for manual in MANUALS:
    path = os.path.join(source, manual)
    if not os.path.isfile(path):
        continue
    text = open(path, encoding='utf-8').read()
    failures += [f'{manual}: a fragment of a sentence: {p[:160]}' for p in fragments(text)]
    examples = [b for b in blocks(text) if COMMAND.match(b)]
    if not examples:
        continue
    name = manual.replace('/', '_').replace('.md', '')
    checkout = os.path.join(work, name)
    home = os.path.join(work, name + '-home')
    os.makedirs(checkout)
    os.makedirs(home)
    for folder in ('samples', 'models', 'scripts'):
        os.symlink(os.path.join(source, folder), os.path.join(checkout, folder))
    os.symlink(build, os.path.join(checkout, 'build-demo'))
    env = {k: v for k, v in os.environ.items() if not k.startswith('VLM_') and k != 'XDG_DATA_HOME'}
    env['HOME'] = home
    try:
        for number, example in enumerate(examples, 1):
            ran += 1
            run = subprocess.run(['bash', '-e', '-o', 'pipefail', '-c', example], cwd=checkout, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors='replace',
                                 timeout=900)
            if run.returncode != 0:
                failures.append(f'{manual}, example {number} (exit {run.returncode}):\n{example}---\n'
                                f'{run.stdout[-4000:]}')
    finally:
        stop_devices(checkout)
print(f'{ran} examples run')
if failures:
    print('\n'.join(failures), file=sys.stderr)
    sys.exit(1)
