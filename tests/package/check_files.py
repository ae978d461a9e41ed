#!/usr/bin/python3
"""Checks the files of the Debian package and of a plain `cmake --install`.

usage: check_files.py PACKAGE.deb SOURCE_DIR BUILD_DIR CMAKE
Unpacks the package into a temporary folder and checks its control fields, its layout, the
program's run path, the desktop entry (desktop-file-validate, GLib's key-file reader, the
media types of shared-mime-info), the AppStream metainfo (appstreamcli) and the icon sizes
(Pillow). Then installs BUILD_DIR with `cmake --install` into another temporary folder and
compares the two layouts. Prints each failure and ends with status 1 when there is one.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402
from PIL import Image  # noqa: E402

MIME_DB = "/usr/share/mime/packages/freedesktop.org.xml"
HICOLOR = "/usr/share/icons/hicolor/index.theme"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def files_under(root):
    out = {}
    for folder, _, names in os.walk(root):
        for n in names:
            path = os.path.join(folder, n)
            out[os.path.relpath(path, root)] = os.stat(path).st_mode & 0o7777
    return out


def mime_types_of_extensions():
    """Extension -> the media types whose glob is exactly *.ext in shared-mime-info."""
    ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
    out = {}
    for mt in ET.parse(MIME_DB).getroot().findall("m:mime-type", ns):
        for g in mt.findall("m:glob", ns):
            m = re.fullmatch(r"\*\.([a-z0-9]+)", g.get("pattern", ""))
            if m:
                out.setdefault(m.group(1), set()).add(mt.get("type"))
    return out


def picker_extensions(source):
    """The extensions the window's file picker offers (ui/workflow/flowModel.ts)."""
    text = open(os.path.join(source, "ui", "workflow", "flowModel.ts")).read()
    body = re.search(r"mediaExtensions[^=]*=\s*\[([^\]]*)\]", text).group(1)
    return re.findall(r"'([a-z0-9]+)'", body)


def check_desktop_entry(root, app, source):
    path = os.path.join(root, "usr/share/applications", app["identifier"] + ".desktop")
    r = run("desktop-file-validate", path)
    check(r.returncode == 0 and "error" not in r.stdout, "desktop-file-validate: " + r.stdout + r.stderr)
    kf = GLib.KeyFile()
    kf.load_from_file(path, GLib.KeyFileFlags.NONE)
    get = lambda key: kf.get_string("Desktop Entry", key)  # noqa: E731
    check(get("Name") == app["productName"], "Name is " + get("Name"))
    check(get("Comment") != "", "no Comment")
    check(get("StartupWMClass") == app["identifier"], "StartupWMClass is " + get("StartupWMClass"))
    program = GLib.shell_parse_argv(get("Exec"))[1][0]
    check(os.access(os.path.join(root, "usr/bin", program), os.X_OK), "Exec names no installed program: " + program)
    icons = [p for p in files_under(root) if p.endswith("/apps/" + get("Icon") + ".png")]
    check(len(icons) > 0, "no icon named " + get("Icon"))
    listed = set(kf.get_string_list("Desktop Entry", "MimeType"))
    known = mime_types_of_extensions()
    extensions = picker_extensions(source)
    check(len(extensions) > 10, "picker extensions not found: %r" % extensions)
    for ext in extensions:
        check(listed & known.get(ext, set()), "no media type of .%s (%s) in MimeType" % (ext, sorted(known.get(ext, []))))
    for t in sorted(listed):
        check(any(t in known.get(ext, set()) for ext in extensions), "MimeType %s matches no extension the window takes" % t)


def check_metainfo(root, app):
    path = os.path.join(root, "usr/share/metainfo", app["identifier"] + ".metainfo.xml")
    r = run("appstreamcli", "validate", "--no-net", path)
    check(r.returncode == 0, "appstreamcli validate: " + r.stdout + r.stderr)
    c = ET.parse(path).getroot()
    check(c.get("type") == "desktop-application", "component type " + str(c.get("type")))
    check(c.findtext("id") == app["identifier"], "id " + str(c.findtext("id")))
    check(c.findtext("name") == app["productName"], "name " + str(c.findtext("name")))
    check(c.findtext("launchable") == app["identifier"] + ".desktop", "launchable " + str(c.findtext("launchable")))
    check(c.findtext("provides/binary") == "kestrin-lumet", "binary " + str(c.findtext("provides/binary")))


def check_icons(root, app, source):
    theme = GLib.KeyFile()
    theme.set_list_separator(ord(","))
    theme.load_from_file(HICOLOR, GLib.KeyFileFlags.NONE)
    theme_dirs = set(theme.get_string_list("Icon Theme", "Directories"))
    base = os.path.join(root, "usr/share/icons/hicolor")
    found = sorted(os.listdir(base))
    sources = sorted(n for n in os.listdir(os.path.join(source, "config", "icons")) if n.endswith(".png"))
    check(len(found) == len(sources), "icon folders %s for %s" % (found, sources))
    for size_dir in found:
        m = re.fullmatch(r"(\d+)x(\d+)(?:@(\d+))?", size_dir)
        check(m is not None, "icon folder " + size_dir)
        if not m:
            continue
        scale = int(m.group(3) or 1)
        check(size_dir + "/apps" in theme_dirs, size_dir + "/apps is not a hicolor folder")
        with Image.open(os.path.join(base, size_dir, "apps", app["identifier"] + ".png")) as im:
            check(im.format == "PNG" and im.size == (int(m.group(1)) * scale, int(m.group(2)) * scale),
                  "%s icon is %s %s" % (size_dir, im.format, im.size))


def main():
    deb, source, build, cmake = sys.argv[1:5]
    app = json.load(open(os.path.join(source, "config", "app.json")))
    tmp = tempfile.mkdtemp(prefix="kestrin-package-")
    try:
        root = os.path.join(tmp, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        field = lambda name: run("dpkg-deb", "-f", deb, name).stdout.strip()  # noqa: E731
        check(field("Package") == "kestrin-lumet", "Package " + field("Package"))
        check(field("Version") == app["version"], "Version %s, app.json %s" % (field("Version"), app["version"]))
        check(field("Architecture") == "amd64", "Architecture " + field("Architecture"))
        depends = [d.split()[0] for d in field("Depends").split(", ")]
        for lib in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libsecret-1-0", "libssl3"):
            check(lib in depends, "Depends lacks %s: %s" % (lib, field("Depends")))

        files = files_under(root)
        lib = "usr/lib/kestrin-lumet/libonnxruntime.so.1"
        check(files.get("usr/bin/kestrin-lumet") == 0o755, "usr/bin/kestrin-lumet missing or not 0755")
        check(files.get(lib) == 0o644, lib + " missing or not 0644")
        check(files.get("usr/share/doc/kestrin-lumet/copyright") == 0o644, "no copyright file")
        check(all(p.startswith("usr/") for p in files), "files outside /usr: %s" % sorted(files))
        dyn = run("readelf", "-d", os.path.join(root, "usr/bin/kestrin-lumet")).stdout
        check(re.search(r"\(RUNPATH\)\s+Library runpath: \[\$ORIGIN/\.\./lib/kestrin-lumet\]", dyn) is not None,
              "run path: " + "".join(l for l in dyn.splitlines(True) if "PATH" in l))

        check_desktop_entry(root, app, source)
        check_metainfo(root, app)
        check_icons(root, app, source)

        plain = os.path.join(tmp, "plain")
        r = run(cmake, "--install", build, "--prefix", plain)
        check(r.returncode == 0, "cmake --install: " + r.stderr)
        packaged = {p[len("usr/"):] for p in files if not p.startswith("usr/share/doc/")}
        check(set(files_under(plain)) == packaged,
              "cmake --install differs: %s" % sorted(set(files_under(plain)) ^ packaged))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
