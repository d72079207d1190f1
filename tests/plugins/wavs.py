"""16-bit WAV files as lists of interleaved values, for the host checks."""
import struct
import wave


def write_values(path, values, rate, channels=2):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(values), *values))


def read_wav(path):
    """(channels, rate, values)."""
    with wave.open(path, "rb") as w:
        data = w.readframes(w.getnframes())
        return w.getnchannels(), w.getframerate(), list(
            struct.unpack("<%dh" % (len(data) // 2), data))


def read_values(path):
    return read_wav(path)[2]
