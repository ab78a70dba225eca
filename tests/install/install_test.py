#!/usr/bin/env python3
"""The installed program as the desktop sees it.

Installs the build into temporary folders, then asks the desktop's own
tools: desktop-file-validate, xmllint, update-mime-database with xdg-mime
(through GIO and through File::MimeInfo), xdg-open, rsvg-convert and man.

Usage: install_test.py <cmake> <build dir> <source dir> <private libraries>
The last argument lists, relative to the prefix, the libraries the install
carries along for the program (empty when the system provides them all).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

CMAKE, BUILD, SOURCE, PRIVATE_LIBRARIES = sys.argv[1:5]
PREFIX = "/usr/local"
MAP_TYPE = "application/x-velku-map"

# What `cmake --install` must put under the prefix, and nothing else.
INSTALLED = [
    "bin/velku-mapper",
    "share/applications/velku-mapper.desktop",
    "share/mime/packages/velku-mapper.xml",
    "share/icons/hicolor/scalable/apps/velku-mapper.svg",
    "share/icons/hicolor/scalable/mimetypes/application-x-velku-map.svg",
    "share/man/man1/velku-mapper.1",
] + [lib for lib in PRIVATE_LIBRARIES.split(";") if lib]


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(found)


def run(args, env=None, check=True):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError(f"{args} exited with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def write_zip(path, members):
    """An uncompressed archive with these (name, bytes) members in order."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for name, data in members:
            z.writestr(name, data)


class Desktop:
    """A user session with no settings of its own, whose data folders are
    the given prefixes and then the system's, and whose desktop is named so
    that xdg-utils picks a known tool instead of guessing."""

    def __init__(self, home, share_dirs, path_dirs=()):
        self.env = {
            "HOME": home,
            "PATH": os.pathsep.join(list(path_dirs) + [os.environ["PATH"]]),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "XDG_DATA_DIRS": os.pathsep.join(list(share_dirs) + ["/usr/share"]),
            "GIO_USE_VFS": "local",  # no D-Bus session, no GVfs daemons
            "LANG": "C.UTF-8",
        }
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)

    def filetype(self, path, desktop):
        env = dict(self.env, XDG_CURRENT_DESKTOP=desktop)
        return run(["xdg-mime", "query", "filetype", path], env).stdout.strip()

    def run(self, args, **extra):
        return run(args, dict(self.env, **extra))


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="velku-install-")
        cls.stage = os.path.join(cls.tmp, "stage")
        run([CMAKE, "--install", BUILD, "--prefix", PREFIX], dict(os.environ, DESTDIR=cls.stage))
        cls.stage_listing = files_under(cls.stage)
        cls.root = cls.stage + PREFIX
        cls.share = os.path.join(cls.root, "share")
        # A packager's stage leaves the caches to the machine; a desktop
        # that reads the stage needs them built there.
        cls.desktop = Desktop(os.path.join(cls.tmp, "home"), [cls.share])
        update = cls.desktop.run(["update-mime-database", os.path.join(cls.share, "mime")])
        cls.update_mime_messages = update.stdout + update.stderr
        cls.desktop.run(["update-desktop-database", os.path.join(cls.share, "applications")])
        cls.samples = os.path.join(cls.tmp, "samples")
        os.makedirs(cls.samples)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def staged(self, relative):
        return os.path.join(self.root, relative)

    def sample(self, name, members=None):
        path = os.path.join(self.samples, name)
        if members is None:
            shutil.copyfile(os.path.join(SOURCE, "examples", "reading.vkmap"), path)
        else:
            write_zip(path, members)
        return path

    # [what goes where] -----------------------------------------------------

    def test_stage_holds_exactly_the_installed_files(self):
        self.assertEqual(self.stage_listing, sorted(os.path.join(PREFIX.lstrip("/"), f) for f in INSTALLED))

    def test_installed_program_starts_from_its_new_place(self):
        out = run([self.staged("bin/velku-mapper"), "--version"]).stdout
        self.assertRegex(out, r"^velku mapper \d+\.\d+\.\d+\n$")
        self.assertNotIn("not found", run(["ldd", self.staged("bin/velku-mapper")]).stdout)

    # [validators] ----------------------------------------------------------

    def test_desktop_entry_validates(self):
        result = run(["desktop-file-validate", self.staged("share/applications/velku-mapper.desktop")], check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Two main categories earn a hint; errors and warnings may not appear.
        complaints = [l for l in (result.stdout + result.stderr).splitlines() if " hint: " not in l]
        self.assertEqual(complaints, [])

    def test_desktop_entry_launches_one_map_of_our_type(self):
        with open(self.staged("share/applications/velku-mapper.desktop"), encoding="utf-8") as f:
            entry = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
        self.assertEqual(entry["Name"], "velku mapper")
        self.assertEqual(entry["Exec"], "velku-mapper %f")
        self.assertEqual(entry["MimeType"], MAP_TYPE + ";")
        self.assertEqual(entry["Categories"], "Office;Education;")
        self.assertEqual(entry["Icon"], "velku-mapper")
        for word in ("mind map", "notes", "reading", "papers"):
            self.assertIn(word, entry["Keywords"].split(";"))

    def test_xml_files_are_well_formed(self):
        for relative in ("share/mime/packages/velku-mapper.xml",
                         "share/icons/hicolor/scalable/apps/velku-mapper.svg",
                         "share/icons/hicolor/scalable/mimetypes/application-x-velku-map.svg"):
            with self.subTest(relative):
                result = run(["xmllint", "--noout", self.staged(relative)], check=False)
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_mime_database_takes_the_package_without_complaint(self):
        self.assertEqual(self.update_mime_messages, "")

    def test_icons_render_with_librsvg(self):
        for relative in ("share/icons/hicolor/scalable/apps/velku-mapper.svg",
                         "share/icons/hicolor/scalable/mimetypes/application-x-velku-map.svg"):
            with self.subTest(relative):
                png = os.path.join(self.tmp, os.path.basename(relative) + ".png")
                run(["rsvg-convert", "-w", "48", "-h", "48", "-o", png, self.staged(relative)])
                with open(png, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_manual_page_renders_without_warnings(self):
        env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8")
        result = run(["man", "--warnings", "-l", self.staged("share/man/man1/velku-mapper.1")], env, check=False)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        # whatis and apropos find the page through its NAME line.
        whatis = run(["lexgrog", self.staged("share/man/man1/velku-mapper.1")]).stdout
        self.assertIn('"velku-mapper - a map of what you know', whatis)

    def test_manual_page_says_what_help_and_readme_say(self):
        env = dict(os.environ, MANWIDTH="2000", LANG="C.UTF-8")
        page = run(["man", "-l", self.staged("share/man/man1/velku-mapper.1")], env).stdout
        page = " ".join(page.split()).lower()
        usage = run([self.staged("bin/velku-mapper"), "--help"]).stdout
        descriptions = re.findall(r"^  -\S.*?\s{2,}(\S.*(?:\n {8,}\S.*)*)", usage, re.M)
        self.assertGreater(len(descriptions), 5)
        for text in descriptions:
            self.assertIn(" ".join(text.split()).lower(), page)
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            batch = f.read().split("## Batch modes", 1)[1].split("\n## ", 1)[0]
        commands = re.findall(r"^\S*velku-mapper (.*?)\s+# ", batch, re.M)
        self.assertGreater(len(commands), 5)
        for command in commands:
            self.assertIn("velku-mapper " + " ".join(command.split()).lower(), page)

    # [the file type] -------------------------------------------------------

    def test_xdg_mime_knows_maps_by_name_and_by_content(self):
        cases = [
            # (name, members or None for the sample map, expected type)
            ("reading.vkmap", None, MAP_TYPE),
            ("reading", None, MAP_TYPE),
            ("made here", [("map", b"velku mapper 1\n"), ("docs/a.txt", b"a")], MAP_TYPE),
            ("only the name.vkmap", [("other", b"x")], MAP_TYPE),
            ("plain", [("notes.txt", b"not a map")], "application/zip"),
            ("map later", [("docs/a.txt", b"a"), ("map", b"velku mapper 1\n")], "application/zip"),
            ("longer name", [("mapping", b"x")], "application/zip"),
        ]
        # GNOME's answer comes from GIO, a plain desktop's from File::MimeInfo:
        # both read the shared MIME database, never the file command's rules.
        for desktop in ("GNOME", "X-Generic"):
            for name, members, expected in cases:
                with self.subTest(desktop=desktop, file=name):
                    self.assertEqual(self.desktop.filetype(self.sample(name, members), desktop), expected)

    def test_without_the_package_a_map_is_only_a_zip(self):
        plain = Desktop(os.path.join(self.tmp, "plain-home"), [])
        self.assertEqual(plain.filetype(self.sample("reading"), "GNOME"), "application/zip")

    def test_opening_a_map_runs_the_program_on_it(self):
        # A stand-in for the program records what the desktop passes it.
        stub_dir = os.path.join(self.tmp, "stub")
        os.makedirs(stub_dir, exist_ok=True)
        record = os.path.join(stub_dir, "arguments")
        with open(os.path.join(stub_dir, "velku-mapper"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{record}.tmp" && mv "{record}.tmp" "{record}"\n')
        os.chmod(os.path.join(stub_dir, "velku-mapper"), 0o755)
        desktop = Desktop(os.path.join(self.tmp, "home"), [self.share], [stub_dir])
        default = desktop.run(["xdg-mime", "query", "default", MAP_TYPE], XDG_CURRENT_DESKTOP="GNOME").stdout
        self.assertEqual(default.strip(), "velku-mapper.desktop")
        path = self.sample("a map without its extension")
        desktop.run(["xdg-open", path], XDG_CURRENT_DESKTOP="GNOME")
        deadline = time.monotonic() + 10
        while not os.path.exists(record) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(record) as f:
            self.assertEqual(f.read(), path + "\n")

    # [install and uninstall for real] ---------------------------------------

    def test_install_refreshes_the_caches_and_uninstall_takes_all_back(self):
        prefix = os.path.join(self.tmp, "prefix")
        share = os.path.join(prefix, "share")
        desktop = Desktop(os.path.join(self.tmp, "prefix-home"), [share])
        desktop.run([CMAKE, "--install", BUILD, "--prefix", prefix])
        for f in INSTALLED:
            self.assertTrue(os.path.isfile(os.path.join(prefix, f)), f)
        self.assertTrue(os.path.isfile(os.path.join(share, "mime", "mime.cache")))
        self.assertEqual(desktop.filetype(self.sample("installed"), "GNOME"), MAP_TYPE)

        desktop.run([CMAKE, "-D", "PREFIX=" + prefix, "-P", os.path.join(BUILD, "velku-mapper-uninstall.cmake")])
        left = [f for f in files_under(prefix) if f in INSTALLED or "velku" in f]
        self.assertEqual(left, [])
        self.assertEqual(desktop.filetype(self.sample("installed"), "GNOME"), "application/zip")

    def test_uninstall_from_a_stage_leaves_no_file(self):
        stage = os.path.join(self.tmp, "stage-to-empty")
        env = dict(os.environ, DESTDIR=stage)
        run([CMAKE, "--install", BUILD, "--prefix", PREFIX], env)
        run([CMAKE, "-D", "PREFIX=" + PREFIX, "-P", os.path.join(BUILD, "velku-mapper-uninstall.cmake")], env)
        self.assertEqual(files_under(stage), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
