#!/usr/bin/env python3
"""Writes the manual page velku-mapper.1 from what the program and the README
already say, so the three never disagree:

  the program's --help     NAME, SYNOPSIS and OPTIONS
  the program's --version  the version in the page's footer
  README.md                DESCRIPTION (the paragraph before its first
                           section that names the program), BATCH MODES and
                           FILES (its "Batch modes" and "Settings" sections)

Usage: make-manpage.py <program> <README.md> <out.1>
A section missing from the README stops the build rather than leaving a
page that quietly lacks it.
"""
import os
import re
import subprocess
import sys
import time

PROGRAM_NAME = "velku-mapper"
# Option lines start two spaces in; a description that goes on to a second
# line starts in the description column, far to the right.
CONTINUATION_INDENT = 4


class ManPageError(Exception):
    pass


# [roff text] ---------------------------------------------------------------

def escape(text):
    """Plain text as roff: backslashes doubled, hyphens kept as hyphens."""
    return text.replace("\\", "\\e")


def line_start_safe(line):
    """A line beginning with '.' or "'" would be read as a request."""
    return "\\&" + line if line.startswith((".", "'")) else line


def literal(text):
    """Command-line text: every '-' is a minus sign, so it can be copied."""
    return escape(text).replace("-", "\\-")


def inline_markdown(text):
    """`code` becomes bold, *emphasis* italic; the rest is plain text."""
    out = []
    for piece in re.split(r"(`[^`]*`)", text):
        if piece.startswith("`") and piece.endswith("`") and len(piece) >= 2:
            out.append("\\fB" + literal(piece[1:-1]) + "\\fR")
        else:
            piece = escape(piece)
            out.append(re.sub(r"\*([^*]+)\*", r"\\fI\1\\fR", piece))
    return "".join(out)


def usage_sentence(text):
    """A usage description as a sentence; the options it names in bold."""
    text = escape(text[:1].upper() + text[1:]) + "."
    return re.sub(r"(?<!\S)(--?[a-z][a-z-]*)", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fR", text)


def installed_command(command):
    """The README runs the program from the build folder; once installed it
    is found on PATH."""
    return re.sub(r"\S*/" + re.escape(PROGRAM_NAME) + r"\b", PROGRAM_NAME, command)


# [usage text] --------------------------------------------------------------

def parse_usage(help_text):
    """Splits the usage text into its title line, synopsis lines and groups
    of (term, description) options; a line indented past the terms carries
    on the description above it."""
    lines = help_text.rstrip("\n").split("\n")
    title = lines[0]
    synopsis, groups, group = [], [], []
    for line in lines[1:]:
        if not line.strip():
            if group:
                groups.append(group)
                group = []
            continue
        body = line.strip()
        indent = len(line) - len(line.lstrip())
        if group and indent > CONTINUATION_INDENT:
            group[-1][1] += " " + body
        elif body.startswith(PROGRAM_NAME):
            synopsis.append(body)
        elif body.startswith("-"):
            term, *description = re.split(r"\s{2,}", body, maxsplit=1)
            group.append([term, "".join(description)])
        else:
            raise ManPageError("usage text: cannot place the line " + repr(line))
    if group:
        groups.append(group)
    if " -- " not in title or not synopsis or not groups:
        raise ManPageError("usage text: expected a title line, a synopsis and options")
    return title, synopsis, groups


def program_line(line):
    """A synopsis line: the program's name in bold, then its arguments."""
    name, _, rest = line.partition(" ")
    return "\\fB" + literal(name) + "\\fR" + (" " + option_term(rest) if rest else "")


def option_term(term):
    """'--pdf <file.vkmap> <out.pdf>' as bold option names and italic operands."""
    words = []
    for word in term.split(" "):
        if word.startswith("-"):
            names = word.rstrip(",")
            words.append("\\fB" + literal(names) + "\\fR" + ("," if word.endswith(",") else ""))
        elif word.startswith("[") and word.endswith("]"):
            words.append("[\\fI" + escape(word[1:-1]) + "\\fR]")
        else:
            words.append("\\fI" + escape(word.strip("<>")) + "\\fR")
    return " ".join(words)


# [README] ------------------------------------------------------------------

def readme_sections(readme):
    """The README's '## ' sections by title, and its description of the
    program from before the first section."""
    sections, current, intro = {}, None, None
    paragraph, in_code = [], False
    for line in readme.split("\n"):
        if line.startswith("```"):
            in_code = not in_code
        if line.startswith("## ") and not in_code:
            current = line[3:].strip()
            sections[current] = []
            continue
        if current is not None:
            sections[current].append(line)
        elif intro is None and not in_code and not line.startswith(("#", "```")):
            if line.strip():
                paragraph.append(line.strip())
            elif paragraph:
                intro = names_program(paragraph)
                paragraph = []
    return intro or names_program(paragraph), sections


def names_program(paragraph):
    """The README opens with how to build; the description is the first
    paragraph that speaks of the program by name."""
    text = " ".join(paragraph)
    return text if "velku mapper" in text else None


def markdown_blocks(lines):
    """Paragraphs, bullet items and code blocks of one README section."""
    blocks, paragraph, code, in_code = [], [], [], False

    def end_paragraph():
        if paragraph:
            blocks.append(("paragraph", " ".join(paragraph)))
            paragraph.clear()

    for line in lines:
        if line.startswith("```"):
            end_paragraph()
            if in_code:
                blocks.append(("code", list(code)))
                code.clear()
            in_code = not in_code
        elif in_code:
            code.append(line)
        elif not line.strip():
            end_paragraph()
        elif line.startswith("#"):
            end_paragraph()
            blocks.append(("heading", line.lstrip("#").strip()))
        elif line.startswith(("- ", "* ")):
            end_paragraph()
            paragraph.append(line[2:].strip())
            blocks.append(("item", None))
        else:
            paragraph.append(line.strip())
    end_paragraph()
    return blocks


def roff_blocks(blocks):
    out, item_next = [], False
    for kind, content in blocks:
        if kind == "item":
            item_next = True
        elif kind == "heading":
            out += [".SS " + escape(content)]
        elif kind == "paragraph":
            out.append(".IP \\(bu 2" if item_next else ".PP")
            out.append(line_start_safe(inline_markdown(content)))
            item_next = False
        else:
            out.extend(roff_code(content))
    return out


def roff_code(lines):
    """An example block: each 'command  # what it does' line becomes a
    command in bold with its explanation below it; other code stays as
    written."""
    out = []
    for line in lines:
        command, sep, comment = line.partition("  # ")
        if sep:
            out.append(".TP")
            out.append("\\fB" + literal(installed_command(command.strip())) + "\\fR")
            text = comment.strip()
            out.append(line_start_safe(escape(text[:1].upper() + text[1:]) + "."))
        elif line.strip():
            out.extend([".PP", ".RS", ".nf", "\\fB" + literal(installed_command(line)) + "\\fR", ".fi", ".RE"])
    return out


# [page] --------------------------------------------------------------------

def run(program, option):
    result = subprocess.run([program, option], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise ManPageError(f"{program} {option} exited with {result.returncode}")
    return result.stdout


def page_date():
    """Reproducible: the date only when the build says which one."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    return time.strftime("%Y-%m-%d", time.gmtime(int(epoch))) if epoch else ""


def man_page(help_text, version_line, readme):
    title, synopsis, groups = parse_usage(help_text)
    intro, sections = readme_sections(readme)
    for needed in ("Batch modes", "Settings"):
        if needed not in sections:
            raise ManPageError(f'README.md has no "## {needed}" section')
    tagline = title.split(" -- ", 1)[1]
    page = [
        '.TH VELKU\\-MAPPER 1 "%s" "%s" "User Commands"' % (page_date(), escape(version_line.strip())),
        ".SH NAME",
        PROGRAM_NAME.replace("-", "\\-") + " \\- " + escape(tagline),
        # Paths and commands read better whole than hyphenated, and ragged
        # than stretched.
        ".nh",
        ".ad l",
        ".SH SYNOPSIS",
    ]
    synopsis_lines = [program_line(s) for s in synopsis]
    synopsis_lines += ["\\fB" + literal(PROGRAM_NAME) + "\\fR " + option_term(term) for term, _ in groups[0]]
    page.append("\n.br\n".join(synopsis_lines))
    if intro:
        page += [".SH DESCRIPTION", line_start_safe(inline_markdown(intro))]
    page.append(".SH OPTIONS")
    for group in groups:
        for term, description in group:
            page += [".TP", option_term(term)]
            if description:
                page.append(line_start_safe(usage_sentence(description)))
    page.append(".SH BATCH MODES")
    page += roff_blocks(markdown_blocks(sections["Batch modes"]))
    page.append(".SH FILES")
    page += roff_blocks(markdown_blocks(sections["Settings"]))
    return "\n".join(page) + "\n"


def main(argv):
    if len(argv) != 4:
        print("usage: make-manpage.py <program> <README.md> <out.1>", file=sys.stderr)
        return 2
    program, readme_path, out_path = argv[1:]
    try:
        with open(readme_path, encoding="utf-8") as f:
            readme = f.read()
        page = man_page(run(program, "--help"), run(program, "--version"), readme)
    except (OSError, ManPageError) as e:
        print("make-manpage.py: " + str(e), file=sys.stderr)
        return 1
    with open(out_path + ".tmp", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(out_path + ".tmp", out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
