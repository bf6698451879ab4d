"""glibc's iconv through ctypes: the reference both for the page's encode table and
for the tests that check the browser against it."""

import ctypes
import ctypes.util

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAILED = ctypes.c_size_t(-1).value


class Converter:
    """One iconv descriptor; convert() returns the bytes of a whole input, or None when
    iconv refuses it (a character the target lacks, or an invalid sequence)."""

    def __init__(self, source, target):
        self._cd = _libc.iconv_open(target.encode(), source.encode())
        if self._cd in (None, ctypes.c_void_p(-1).value):
            raise OSError(f"iconv does not know {source} -> {target}")
        self._out = ctypes.create_string_buffer(64)

    def convert(self, data):
        _libc.iconv(self._cd, None, None, None, None)  # back to the initial state
        inbuf = ctypes.c_char_p(data)
        inleft = ctypes.c_size_t(len(data))
        outptr = ctypes.cast(self._out, ctypes.c_char_p)
        outleft = ctypes.c_size_t(len(self._out))
        if _libc.iconv(self._cd, ctypes.byref(inbuf), ctypes.byref(inleft), ctypes.byref(outptr),
                       ctypes.byref(outleft)) == _FAILED:
            return None
        if _libc.iconv(self._cd, None, None, ctypes.byref(outptr), ctypes.byref(outleft)) == _FAILED:
            return None
        return self._out.raw[:len(self._out) - outleft.value]

    def close(self):
        _libc.iconv_close(self._cd)


def code_points():
    """Every Unicode scalar value."""
    yield from range(0xD800)
    yield from range(0xE000, 0x110000)


def encode_all(code_page):
    """{code point: bytes} for every character code_page can hold."""
    conv = Converter("UTF-8", code_page)
    table = {}
    for cp in code_points():
        out = conv.convert(chr(cp).encode("utf-8"))
        if out is not None:
            table[cp] = out
    conv.close()
    return table
