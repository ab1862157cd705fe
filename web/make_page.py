#!/usr/bin/env python3
"""Writes the single page: the shell with the module and the page's script
inside, so that the one file works from disk with nothing fetched.

Usage: make_page.py SHELL MODULE PAGE_SCRIPT OUTPUT
"""
import sys


def inline(script, what):
    # Inside <script>, "</script" would end the element early: no input has
    # one, and it is refused rather than mangled if one ever does.
    if '</script' in script.lower():
        sys.exit(f'make_page.py: {what} holds "</script"')
    return script


def main():
    shell_path, module_path, page_path, output_path = sys.argv[1:]
    with open(shell_path, encoding='utf-8') as f:
        page = f.read()
    with open(module_path, encoding='utf-8') as f:
        module = inline(f.read(), module_path)
    with open(page_path, encoding='utf-8') as f:
        script = inline(f.read(), page_path)
    for mark in ('@QUELM_MODULE@', '@QUELM_PAGE@'):
        if page.count(mark) != 1:
            sys.exit(f'make_page.py: {shell_path} must hold {mark} once')
    # The page's script first, so that the module's text (which may hold
    # anything) is never searched for a mark.
    page = page.replace('@QUELM_PAGE@', script).replace('@QUELM_MODULE@', module)
    with open(output_path, 'w', encoding='utf-8') as f:
        f.write(page)


main()
