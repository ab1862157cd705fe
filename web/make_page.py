#!/usr/bin/env python3
"""Writes the single page: the shell with the module and the page's script
inside, so that the one file works from disk with nothing fetched, and its
Content Security Policy naming those scripts and the shell's styles by
their SHA-256, so that no other script or style runs in it.

Usage: make_page.py SHELL MODULE PAGE_SCRIPT OUTPUT
"""
import base64
import hashlib
import re
import sys


def inline(script, what):
    # Inside <script>, "</script" would end the element early: no input has
    # one, and it is refused rather than mangled if one ever does.
    if '</script' in script.lower():
        sys.exit(f'make_page.py: {what} holds "</script"')
    return script


def hashes(elements):
    return ' '.join("'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest())
                    .decode('ascii') + "'" for text in elements)


def main():
    shell_path, module_path, page_path, output_path = sys.argv[1:]
    with open(shell_path, encoding='utf-8') as f:
        shell = f.read()
    with open(module_path, encoding='utf-8') as f:
        module = inline(f.read(), module_path)
    with open(page_path, encoding='utf-8') as f:
        script = inline(f.read(), page_path)
    for mark in ('@QUELM_MODULE@', '@QUELM_PAGE@', '@QUELM_SCRIPT_HASHES@',
                 '@QUELM_STYLE_HASHES@'):
        if shell.count(mark) != 1:
            sys.exit(f'make_page.py: {shell_path} must hold {mark} once')
    # Each element's text is hashed as the browser reads it: the shell's
    # text between the tags, with the scripts in place of their marks (the
    # page's script first, so that the module's text, which may hold
    # anything, is never searched for a mark).
    fill = lambda text: text.replace('@QUELM_PAGE@', script).replace('@QUELM_MODULE@', module)
    scripts = [fill(text) for text in re.findall(r'<script>(.*?)</script>', shell, re.S)]
    styles = re.findall(r'<style>(.*?)</style>', shell, re.S)
    head, body = shell.split('</head>', 1)
    head = head.replace('@QUELM_SCRIPT_HASHES@', hashes(scripts))
    head = head.replace('@QUELM_STYLE_HASHES@', hashes(styles))
    with open(output_path, 'w', encoding='utf-8') as f:
        f.write(head + '</head>' + fill(body))


main()
