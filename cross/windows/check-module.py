#!/usr/bin/python3
"""Checks the built Windows bundle the way Windows and a host's scanner see it: the module's
machine type, exports, imports, version resource and manifest, and the bundle's moduleinfo.json.

Usage: check-module.py path/to/Gate.vst3   (runs with Debian's python3-pefile)
"""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import pefile

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
RT_MANIFEST = 24
DLL_MANIFEST_ID = 2  # ISOLATIONAWARE_MANIFEST_RESOURCE_ID: the loader reads a DLL's manifest here

EXPECTED_STRINGS = {
    "CompanyName": "Kestrun",
    "FileDescription": "Gate",
    "FileVersion": "1.0.0",
    "ProductName": "Gate",
    "ProductVersion": "1.0.0",
}

# DLLs of the MinGW runtime that no Windows machine has: the module must carry that code itself.
MINGW_RUNTIME_PREFIXES = ("libstdc++", "libgcc", "libwinpthread", "libssp", "libatomic")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, what, actual, expected):
        if actual == expected:
            self.passed += 1
            print(f"ok    {what}: {actual!r}")
        else:
            self.failed += 1
            print(f"FAIL  {what}: {actual!r}, expected {expected!r}")


def decode(value):
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else value


def version_info(pe, checks):
    string_tables, translations = [], []
    for info in pe.FileInfo[0] if hasattr(pe, "FileInfo") else []:
        string_tables += getattr(info, "StringTable", [])
        for var in getattr(info, "Var", []):
            translations.append(decode(var.entry.get(b"Translation")))

    checks.expect("number of string tables", len(string_tables), 1)
    if string_tables:
        table = string_tables[0]
        checks.expect("string table language and code page", decode(table.LangID).upper(), "040904E4")
        strings = {decode(k): decode(v) for k, v in table.entries.items()}
        checks.expect("version strings", strings, EXPECTED_STRINGS)
    checks.expect("translation", translations, ["0x0409 0x04e4"])

    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        checks.expect("fixed version information", None, "present")
        return

    def version(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    checks.expect("file version", version(fixed.FileVersionMS, fixed.FileVersionLS), "1.0.0.0")
    checks.expect("product version", version(fixed.ProductVersionMS, fixed.ProductVersionLS), "0.0.0.0")
    checks.expect("file flags", fixed.FileFlags, 0)
    checks.expect("operating system", fixed.FileOS, 0)
    checks.expect("file type", fixed.FileType, 0)


def manifests(pe):
    """(resource id, bytes) of every RT_MANIFEST resource."""
    found = []
    for entry in getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None).entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []:
        if entry.id != RT_MANIFEST:
            continue
        for name in entry.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((name.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def manifest(pe, checks):
    found = manifests(pe)
    checks.expect("manifest resource ids", [resource_id for resource_id, _ in found], [DLL_MANIFEST_ID])
    if not found:
        return

    root = ET.fromstring(found[0][1])
    levels = [(e.get("level"), e.get("uiAccess")) for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    checks.expect("requested execution level and UI access", levels, [("asInvoker", "false")])

    dependencies = [
        {key: identity.get(key) for key in ("type", "name", "version", "processorArchitecture", "publicKeyToken", "language")}
        for identity in root.iter(ASM_V1 + "assemblyIdentity")
    ]
    checks.expect("dependent assemblies", dependencies, [{
        "type": "win32",
        "name": "Microsoft.Windows.Common-Controls",
        "version": "6.0.0.0",
        "processorArchitecture": "*",
        "publicKeyToken": "6595b64144ccf1df",
        "language": "*",
    }])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2

    bundle = Path(sys.argv[1])
    module = bundle / "Contents" / "x86_64-win" / bundle.name
    checks = Checks()

    moduleinfo = bundle / "Contents" / "Resources" / "moduleinfo.json"
    checks.expect("moduleinfo.json present and not empty", moduleinfo.is_file() and moduleinfo.stat().st_size > 0, True)
    checks.expect("module present", module.is_file(), True)
    if not module.is_file():
        print(f"{checks.passed} passed, {checks.failed} failed")
        return 1

    pe = pefile.PE(str(module))
    checks.expect("machine", hex(pe.FILE_HEADER.Machine), hex(pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]))
    checks.expect("is a DLL", pe.is_dll(), True)

    exports = sorted(decode(s.name) for s in pe.DIRECTORY_ENTRY_EXPORT.symbols) if hasattr(pe, "DIRECTORY_ENTRY_EXPORT") else []
    checks.expect("exports", exports, ["ExitDll", "GetPluginFactory", "InitDll"])

    imports = [decode(i.dll).lower() for i in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    checks.expect("MinGW runtime DLLs imported", [i for i in imports if i.startswith(MINGW_RUNTIME_PREFIXES)], [])

    version_info(pe, checks)
    manifest(pe, checks)

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
