#!/usr/bin/env python3
"""Compiles every translation unit whose code differs under a sanitizer (it, or a project header
it includes, asks which sanitizer runs or uses a sanitizer's interface) once per set of sanitizer
flags, with -Werror, into nothing. The other flags come from the build's compile_commands.json.
   sanitize_compile.py <build folder> <flags> [<flags> ...]"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

MARK = re.compile(rb'__SANITIZE_|__has_feature\s*\(\s*\w*_sanitizer|<sanitizer/')
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.M)

root = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
build = sys.argv[1]
flag_sets = sys.argv[2:]
with open(os.path.join(build, 'compile_commands.json')) as f:
    units = json.load(f)

marked = {}
def differs(path, seen=()):
    """True when the file or a project header it includes holds a sanitizer mark."""
    path = os.path.realpath(path)
    if path in marked:
        return marked[path]
    if path in seen or not os.path.isfile(path):
        return False
    with open(path, 'rb') as f:
        text = f.read()
    hit = bool(MARK.search(text))
    for inc in INCLUDE.findall(text):
        inc = inc.decode()
        for base in (os.path.dirname(path), root):
            candidate = os.path.join(base, inc)
            if os.path.isfile(candidate):
                hit = differs(candidate, seen + (path,)) or hit
                break
    marked[path] = hit
    return hit

def command(unit, flags):
    args = unit['arguments'] if 'arguments' in unit else shlex.split(unit['command'])
    if os.path.basename(args[0]) == 'ccache':
        args = args[1:]
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ('-o', '-MT', '-MF', '-MQ'):
            skip = True
        elif a not in ('-MD', '-MMD'):
            out.append(a)
    return out + shlex.split(flags) + ['-Werror', '-o', os.devnull]

chosen = [u for u in units
          if os.path.realpath(u['file']).startswith(root + os.sep) and differs(u['file'])]
if not chosen:
    sys.exit('sanitize_compile: no file differs under a sanitizer; is the mark out of date?')
jobs = [(u, fl) for u in chosen for fl in flag_sets]

def run(job):
    unit, flags = job
    r = subprocess.run(command(unit, flags), cwd=unit['directory'], capture_output=True, text=True)
    return unit['file'], flags, r

failed = 0
with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
    for path, flags, r in pool.map(run, jobs):
        rel = os.path.relpath(path, root)
        if r.returncode != 0:
            failed += 1
            print(f'FAILED {rel} with {flags}\n{r.stdout}{r.stderr}', file=sys.stderr)
        else:
            print(f'ok {rel} ({flags.split()[0]})')
if failed:
    sys.exit(f'sanitize_compile: {failed} of {len(jobs)} compiles failed')
print(f'sanitize_compile: {len(chosen)} files, {len(jobs)} compiles, all clean')
