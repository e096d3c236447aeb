#!/usr/bin/env python3
"""Writes the hand-made seeds of the corpora (fuzz/corpus/<harness>/seed-*). Run it again after
changing a seed here; inputs that fuzzing found are kept beside them under their own names."""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "examples", "demo-machine")


def put(harness, name, data):
    d = os.path.join(HERE, "corpus", harness)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, "seed-" + name), "wb") as f:
        f.write(data)


def demo(path):
    with open(os.path.join(DEMO, path), "rb") as f:
        return f.read()


# --- volumes ---------------------------------------------------------------------------------

def both32(v):
    return struct.pack("<I", v) + struct.pack(">I", v)


def both16(v):
    return struct.pack("<H", v) + struct.pack(">H", v)


def record(name, extent, size, directory, high_sierra=False):
    if isinstance(name, str):
        name = name.encode()
    length = (33 + len(name) + 1) & ~1
    r = bytearray(length)
    r[0] = length
    r[2:10] = both32(extent)
    r[10:18] = both32(size)
    r[18:25] = bytes([86, 5, 1, 12, 0, 0, 0])
    r[24 if high_sierra else 25] = 2 if directory else 0
    r[28:32] = both16(1)
    r[32] = len(name)
    r[33:33 + len(name)] = name
    return bytes(r)


def sector_of(records, size=2048):
    s = bytearray(size)
    pos = 0
    for r in records:
        s[pos:pos + len(r)] = r
        pos += len(r)
    return bytes(s)


def image(block=2048, high_sierra=False, files=4):
    """Sectors 16 on of a small volume: descriptor, terminator, root, a subdirectory, and one
    sector of data that every file shares."""
    per = 2048 // block
    root_lbn, sub_lbn, data_lbn = 18 * per, 19 * per, 20 * per
    names = ["FILE%d.TXT;1" % i for i in range(files)]
    root = [record(b"\0", root_lbn, 2048, True, high_sierra), record(b"\1", root_lbn, 2048, True, high_sierra)]
    root += [record(n, data_lbn, 5 + i, False, high_sierra) for i, n in enumerate(names)]
    root.append(record("SUB", sub_lbn, 2048, True, high_sierra))
    sub = [record(b"\0", sub_lbn, 2048, True, high_sierra), record(b"\1", root_lbn, 2048, True, high_sierra),
           record("DEEP.TXT;1", data_lbn, 3, False, high_sierra)]
    total = 21
    pvd = bytearray(2048)
    if high_sierra:
        pvd[0:8] = both32(16)
        pvd[8] = 1
        pvd[9:14] = b"CDROM"
        pvd[48:56] = b"HSVOL   "
        pvd[88:96] = both32(total * per)
        pvd[136:140] = both16(block)
        root_at = 180
    else:
        pvd[0] = 1
        pvd[1:6] = b"CD001"
        pvd[6] = 1
        pvd[40:48] = b"SEEDVOL "
        pvd[80:88] = both32(total * per)
        pvd[128:132] = both16(block)
        root_at = 156
    r = record(b"\0", root_lbn, 2048, True, high_sierra)
    pvd[root_at:root_at + len(r)] = r
    end = bytearray(2048)
    if high_sierra:
        end[8] = 255
        end[9:14] = b"CDROM"
    else:
        end[0] = 255
        end[1:6] = b"CD001"
    data = b"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ" + bytes(2048 - 62)
    return bytes(pvd) + bytes(end) + sector_of(root) + sector_of(sub) + data


for block in (512, 1024, 2048):
    put("cdread_image", "iso-%d" % block, image(block))
    put("iso_volume", "iso-%d" % block, image(block)[:2048] + image(block)[2 * 2048:3 * 2048])
put("cdread_image", "high-sierra", image(2048, True))
for block in (512, 2048):
    put("cddrive_image", "iso-%d" % block, image(block))
put("cddrive_image", "high-sierra", image(2048, True))


# Described images with one large directory (fuzz/support/big_directory.h): records, style,
# long-name length, then damage laid over the directory's records.
def big(records, style=0, long_name=0, damage=b""):
    return b"BIG!" + struct.pack("<I", records)[:3] + bytes([style, long_name]) + damage


put("cddrive_image", "big-65600", big(65600))
put("cddrive_image", "big-every-style", big(70000, 0x0F, 40))
put("cddrive_image", "big-root", big(65540, 0x10 | 0x01))
put("cddrive_image", "big-past-16-mib", big(250000, 0x02, 200))
put("cddrive_image", "big-damaged", big(66000, 0x04, 0, b"\x22\x00" + bytes(32) + b"\xff" * 8))
put("iso_volume", "high-sierra", image(2048, True)[:2048] + image(2048, True)[2 * 2048:3 * 2048])
put("cdread_image", "many-files", image(512, False, 40))
# The root taking in the subdirectory's sector, and a volume that ends before the subdirectory.
overlap = bytearray(image(2048))
overlap[156 + 10:156 + 18] = both32(2 * 2048)
put("cdread_image", "overlapping-directories", bytes(overlap))
short = bytearray(image(2048))
short[80:88] = both32(19)
put("cdread_image", "directory-beyond-volume", bytes(short))
put("iso_volume", "many-files", image(512, False, 40)[:2048] + image(512, False, 40)[2 * 2048:3 * 2048])

# --- TROVELLE's requests ---------------------------------------------------------------------


def request(unit, command, count=0, start=0, flags=0, control=b"", offset=0, transfer=(0, 0)):
    header = bytearray(32)
    header[0] = 0x1B
    header[1] = unit
    header[2] = command
    header[0x12:0x14] = struct.pack("<H", count)
    header[0x14:0x18] = struct.pack("<I", start)
    control = (control + bytes(16))[:16]
    return bytes([flags]) + struct.pack("<H", offset) + bytes(header) + struct.pack("<HH", *transfer) + control


put("trovelle_request", "ioctl", b"".join(request(0, 3, control=bytes([code])) for code in (0, 5, 6, 7, 8, 9, 10, 11, 15, 99)))
put("trovelle_request", "read-long", request(0, 128, 1, 16) + request(1, 128, 40, 0) + request(0, 128, 3, 38, flags=1))
put("trovelle_request", "units-and-commands", request(2, 13) + request(0, 13) + request(1, 14) + request(0, 0) + request(255, 128, 1))

# --- keys and options ------------------------------------------------------------------------


def pieces(*chunks, timed_out_last=True):
    out = b"\0"
    for i, c in enumerate(chunks):
        flag = 0x80 if (timed_out_last and i == len(chunks) - 1) else 0
        out += bytes([len(c) | flag]) + c
    return out


put("terminal_keys", "cursor-and-function", pieces(b"\x1b[A\x1b[1;5D\x1bOP\x1b[15~\x1b[[A", b"\x1b[Z"))
put("terminal_keys", "split-sequence", pieces(b"\x1b[", b"1;3", b"C", b"\x1b"))
put("terminal_keys", "text-and-controls", pieces("aZ\t\r\x7f\x08\x01é€".encode()))
put("terminal_keys", "modified-codes", pieces(b"\x1b[27;5;13~\x1b[97;5u\x1bx\x1b\x7f"))
put("key_notation", "named-keys", "{Enter}{Esc}{S-Tab}{C-Left}{A-X}{F12}{{")
put("key_notation", "text", "dir /w\nabc\txyz é")
put("key_notation", "version", "6.22")
put("runner_options", "everything", "\0".join(["--drive", "d=/tmp", "--cd", "d:\\", "--env", "TEMP=C:\\TMP",
                                              "--as=C:\\BIN\\K.EXE", "--dos-version", "3.30", "--screen", "80x50",
                                              "--mono", "--then", "ECHO done", "--keys", "a{Enter}", "--dump", "o.txt",
                                              "/LISTS", "x"]))
put("runner_options", "errors", "\0".join(["--screen", "81x25", "--", "--help"]))
put("runner_options", "live", "\0".join(["--midi-port", "128:0", "--audio", "jack", "--status-file", "st.txt",
                                        "--audio=alsa", "X", "--audio"]))
put("runner_options", "outcome", "\0".join(["--keys", "ab", "--shot", "s.png", "--shot-at", "3", "--status-file",
                                           "st.txt", "--status-file=other", "X"]))

# --- COMMAND.COM ------------------------------------------------------------------------------

put("batch_file", "arguments", "one two\n@echo off\r\necho [%0] [%1] [%2] [%3] 100%%\r\necho.\r\nrem %1\r\n:label\r\necho on\r\n")
put("batch_file", "chain", "x\nB %1%1\n")
put("batch_file", "missing", "\nC:\r\nQ:\r\nNOWHERE\r\necho\x1agone\r\n")
put("batch_file", "constructs",
    "a b c\n@ECHO OFF\r\n:top\r\nIF \"%1\"==\"\" GOTO end\r\nIF NOT EXIST %1 ECHO %1>>LIST.TXT\r\n"
    "FOR %%F IN (*.TXT %1) DO ECHO %%F | SORT\r\nSHIFT\r\nGOTO top\r\n:end\r\nIF ERRORLEVEL 1 ECHO level\r\n"
    "COPY LIST.TXT+B.BAT JOINED.TXT /B\r\nTYPE JOINED.TXT < LIST.TXT\r\nREN *.TXT *.OLD\r\nMD D\r\nCD D\r\n"
    "CD ..\r\nRD D\r\nDEL *.OLD\r\nPROMPT $P$G$T$D$V$_\r\nECHO ON\r\nVER\r\nCALL B\r\n")
put("batch_file", "questions", "\n@ECHO OFF\r\nPAUSE\r\nDATE\r\nTIME\r\nDEL *.*\r\nGOTO nowhere\r\n")

# --- MIDI ------------------------------------------------------------------------------------

put("midi_stream", "messages", bytes([0x90, 0x3C, 0x64, 0x3E, 0x64, 0xF8, 0x3C, 0x00, 0xC0, 0x05, 0xF0, 0x43, 0x12,
                                      0xF7, 0xB0, 0x07, 0xFE, 0x7F, 0xF2, 0x01, 0x02, 0xF6, 0x40]))
put("midi_stream", "controllers", bytes([0xB0, 0x07, 0x64, 0x20, 0x01, 0x40, 0x7F, 0x65, 0x00, 0x03, 0x05, 0x7A, 0x7F,
                                         0x7B, 0x09, 0x7E, 0x00, 0x7E, 0x04, 0x77, 0x01, 0xC9, 0x10, 0xC0, 0x7F, 0x13]))
put("midi_stream", "broken", bytes([0x40, 0xF0, 0x01, 0x02, 0x90, 0x3C, 0xF7, 0xF4, 0xE0, 0x00]))


def smf(fmt, division, tracks):
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for t in tracks:
        out += b"MTrk" + struct.pack(">I", len(t)) + t
    return out


tempo = b"\x00\xff\x51\x03\x07\xa1\x20"
notes = b"\x00\x90\x3c\x64\x60\x3c\x00\x81\x00\x3e\x64\x00\xf0\x03\x43\x12\xf7\x60\x80\x3e\x40"
end = b"\x00\xff\x2f\x00"
put("smf_file", "format-0", smf(0, 96, [tempo + notes + end]))
put("smf_file", "format-1", smf(1, 480, [tempo + end, notes + b"\x83\x60\xff\x51\x03\x0f\x42\x40" + end]))
put("smf_file", "smpte", smf(0, 0xE728, [notes + end]))

# PELLAR's MPU-401: operations 0 command, 1 data, 2 status (6: and a data read), 4n+3 n+1 ticks.
def mpu(options, *ops):
    out = bytes([options])
    for op in ops:
        out += bytes(op) if isinstance(op, tuple) else bytes([op])
    return out


read = 6
put("pellar_mpu_stream", "queries", mpu(0, (0, 0xFF), 2, read, (0, 0xAC), read, read, (0, 0xAD), read, read,
                                        (0, 0xE0), (1, 0x78), (0, 0xAF), read, read))
put("pellar_mpu_stream", "uart", mpu(1, (0, 0x3F), read, (1, 0x90), (1, 0x3C), (1, 0x64), (1, 0xF0), (1, 0x41),
                                     (1, 0xF7), (0, 0xFF), 0xFF, read))
put("pellar_mpu_stream", "play", mpu(4, (0, 0xEC), (1, 0x01), (0, 0x34), (0, 0x0A), 0xFF, read, (1, 0x00), (1, 0x90),
                                     (1, 0x3C), (1, 0x64), 0xFF, 0xFF, read, (1, 0xF8), (0, 0x15), read))

# --- KAVELO's catalogue files ------------------------------------------------------------------

put("media_lsm", "demo-lsm", demo("C/ORDANE/APPINFO/KERNEL.LSM"))
put("media_lsm", "continued", "begin3\nVERSION:\t1.0\t\nDescription: One\n  two\r\rthree\nKeywords: x\nEnd\nafter\n")
put("media_lsm", "no-end", "Begin3\r\nTitle: T\r\nDescription:\tTabbed\ttext")
put("kavelo_metadata", "media-txt", b"\x00" + demo("D/PKGINFO/EDIT.TXT"))
put("kavelo_metadata", "installed-lsm", b"\x81" + demo("C/ORDANE/APPINFO/KERNEL.LSM"))
put("kavelo_metadata", "sizes", b"\x41" + b"Begin3\r\nTitle: T\r\nVersion: -\r\nAuthor: \"a -AT- b\"\r\n"
    b"Description: one\r\n  two\r\nthree\r\nTotal-size: 1048576\r\nTotal-files: 12\r\nSource-size: 24576\r\n"
    b"Source-files: 2\r\nEnd\r\n")
put("kavelo_metadata", "short-of-memory", b"\xf9" + demo("D/PKGINFO/FIND.TXT"))
put("kavelo_group_index", "demo", b"\x01" + demo("D/PACKAGES/BASE/INDEX.LST"))
put("kavelo_group_index", "packages", b"\x01QZ-REPOV1\t1\tthe group\r\nA\t1.0\tfirst\r\nb\t2\t" + b"x " * 150
    + b"\r\nKNOWN\t3\tother\r\nEDIT\t\t\r\n")
put("kavelo_file_list", "demo", b"\x01" + demo("C/ORDANE/PACKAGES/EDIT.LST"))
put("kavelo_file_list", "blocks", b"\x05BIN\\A.EXE\r\nBegin3\r\nhidden\r\nEnd\r\n" + b"L" * 300 + b"\r\n")
put("kavelo_package_lists", "installer", b"\x00base\\edit\r\n; comment\r\n  util\\find  \r\n\r\nnet\\ftpc")
put("kavelo_package_lists", "lists", b"\x02base\\kernel\nbase\\edit\rutil\\xcopy\r\n")
put("kavelo_customization", "additions", b"\x01; KAVELO Package List Customization File\r\n\r\n; Package Additions\r\n\r\n"
    b"+ base\\edit\r\n+ util\\find\r\n")
put("kavelo_customization", "removals", b"\x81- base\\kernel\r\n- util\\edit\r\n+ base\\kavelo\r\n")
put("kavelo_media_hint", "hint", b"\x01\r\n  \\MEDIA  \r\n\r\n")
put("kavelo_media_hint", "none", b"\x02")


def tree(options, *files):
    return bytes([options]) + b"".join(bytes([place]) + name + b"\n" + content + b"\0" for place, name, content in files)


put("kavelo_media_tree", "demo", tree(1, (0, b"EDIT.ZIP", b""), (1, b"FIND.ZIP", b""), (0, b"INDEX.LST", demo("D/PACKAGES/BASE/INDEX.LST")),
                                      (3, b"FIND.TXT", demo("D/PKGINFO/FIND.TXT")), (4, b"EDIT.LSM", demo("C/ORDANE/APPINFO/EDIT.LSM")),
                                      (5, b"EDIT.LST", demo("C/ORDANE/PACKAGES/EDIT.LST")), (5, b"OLD.LST", b"BIN\\OLD.EXE\r\n")))
put("kavelo_media_tree", "devices", tree(1, (0, b"CLOCK$.ZIP", b""), (0, b"CON.ZIP", b""), (5, b"AUX.LST", b""), (4, b"CON.LSM", b""),
                                         (3, b"CLOCK$.TXT", b"Begin3\r\nEnd\r\n"), (5, b"PRN.LST", b"")))
put("kavelo_media_tree", "installer", tree(0, (6, b"QZPLBASE.LST", b"base\\edit\r\n"), (0, b"EDIT.ZIP", b""), (2, b"GAMES", b"")))

# --- VOLKIT's archives and lists -----------------------------------------------------------------

def archive(*entries, method=zipfile.ZIP_STORED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, content in entries:
            info = zipfile.ZipInfo(name, date_time=(1996, 5, 1, 12, 0, 0))
            info.compress_type = method
            if name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
            z.writestr(info, content)
    return out.getvalue()


package = [("BIN/", b""), ("BIN/PKG.EXE", b"PKG program " * 20), ("doc/pkg/readme.txt", b"Read me.\r\n"),
           ("APPINFO/PKG.LSM", demo("C/ORDANE/APPINFO/EDIT.LSM"))]
put("volkit_archive", "package", archive(*package))
put("volkit_archive", "deflated", archive(*package, ("HELP/PKG/PKG.HLP", b"help " * 200), method=zipfile.ZIP_DEFLATED))
put("volkit_archive", "others-file", archive(("BIN/PKG.EXE", b"x"), ("BIN/OTHER.EXE", b"mine now")))
put("volkit_archive", "climbs-out", archive(("BIN/PKG.EXE", b"x"), ("../AUTOEXEC.BAT", b"ECHO owned")))
put("volkit_archive", "file-as-directory", archive(("DATA/", b""), ("DATA/SUB/", b""), ("BIN/A", b"a"), ("BIN/A/B.TXT", b"b")))
put("volkit_list", "list", b"\x00" + demo("C/ORDANE/PACKAGES/EDIT.LST").replace(b"EDIT.EXE", b"EDIT.EXE\r\nBIN\\OTHER.EXE"))
put("volkit_list", "markers", b"\x00Begin3\r\n  bin\\edit.exe  \nEnd\rDOC\\SHARED.TXT\x1a")
put("volkit_list", "install-journal", b"\x01BIN\\EDIT.EXE\r\nDOC\\EDIT\\README.TXT\r\nAPPINFO\\EDIT.LSM\r\n")
put("volkit_list", "removal-journal", b"\x02BIN\\EDIT.EXE\r\nBIN\\VOLKIT.EXE\r\n")
put("volkit_list", "damaged", b"\x00BIN\\EDIT.EXE\r\n..\\AUTOEXEC.BAT\r\nC:\\X\r\nPACKAGES\\OTHER.LST\r\nBIN\\NUL.EXE\r\n")
put("volkit_list", "owner", b"\x03BIN\\EDIT.EXE\r\nbin\\..\\x\r\n")

# --- DOS's loader of real programs -------------------------------------------------------------

def mz(module, relocations=(), min_extra=0x10, max_extra=0xFFFF, ss=0, sp=0x100, ip=0, cs=0, header_paragraphs=None,
       pages=None, last=None, table=0x1C, count=None):
    """An MZ image around `module`; any field may be given a lie of its own."""
    fixed = 0x1C
    header_paragraphs = header_paragraphs if header_paragraphs is not None else (fixed + 4 * len(relocations) + 15) // 16
    size = header_paragraphs * 16 + len(module)
    fields = struct.pack("<2sHHHHHHHHHHHHH", b"MZ", size % 512 if last is None else last,
                         (size + 511) // 512 if pages is None else pages,
                         len(relocations) if count is None else count, header_paragraphs, min_extra, max_extra, ss,
                         sp, 0, ip, cs, table, 0)
    header = fields + b"".join(struct.pack("<HH", off, seg) for off, seg in relocations)
    return header.ljust(header_paragraphs * 16, b"\0") + module


# Two segments: the code loads the data segment's relocated paragraph into DS, calls far into
# the second paragraph, and ends.
exe_module = (b"\xB8\x02\x00\x8E\xD8\x9A\x00\x00\x01\x00\xB8\x00\x4C\xCD\x21\x90"  # mov ax,2; mov ds,ax; call 1:0
              b"\xB0\x2A\xCB" + b"\0" * 13 + b"data" + b"\0" * 12)
exe_fixups = ((1, 0), (8, 0))
put("exec_image", "com", b"\xB4\x09\xBA\x09\x01\xCD\x21\xCD\x20hi$")
put("exec_image", "empty", b"")
put("exec_image", "mz-alone", b"MZ")
put("exec_image", "exe-relocations", mz(exe_module, exe_fixups))
put("exec_image", "exe-load-high", mz(exe_module, exe_fixups, min_extra=0, max_extra=0))
put("exec_image", "exe-overlay-after", mz(exe_module, exe_fixups) + b"\xCC" * 600)
put("exec_image", "exe-truncated", mz(exe_module, exe_fixups)[:0x30])
put("exec_image", "exe-pages-past-end", mz(exe_module, exe_fixups, pages=3))
put("exec_image", "exe-header-past-file", mz(exe_module, exe_fixups, header_paragraphs=0x40))
put("exec_image", "exe-table-past-header", mz(exe_module, exe_fixups, table=0x60))
put("exec_image", "exe-too-many-relocations", mz(exe_module, exe_fixups, count=0x4000))
put("exec_image", "exe-relocation-outside", mz(exe_module, ((0x2F, 0), (0, 0x800))))
put("exec_image", "exe-entry-outside", mz(exe_module, exe_fixups, cs=0x10))
put("exec_image", "exe-huge-minimum", mz(exe_module, exe_fixups, min_extra=0xFFF0))
put("exec_image", "exe-maximum-below-minimum", mz(exe_module, exe_fixups, min_extra=0x40, max_extra=1))
put("exec_image", "exe-stack-far-away", mz(exe_module, exe_fixups, ss=0x7000, max_extra=0x20))
