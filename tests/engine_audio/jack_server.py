"""A JACK server of a test's own on the dummy driver (no sound card needed), and a tone client
that plays a known sine into the graph, both stopped by the test that started them.

The server runs under a name of its own (JACK_DEFAULT_SERVER in `env`), so it meets no other
JACK server; it is started and stopped by its pid. The tone client is this process's own JACK
client, through libjack's C interface (ctypes): its port "tone:out" plays
amplitude * sin(2 pi frequency n / rate), n counting every frame since it started.
"""
import ctypes
import ctypes.util
import math
import os
import shutil
import subprocess
import time


def available():
    return shutil.which("jackd") is not None and shutil.which("jack_lsp") is not None


class Server:
    def __init__(self, rate=44100, period=256):
        self.name = "traxelo-check-%d" % os.getpid()
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name, JACK_NO_AUDIO_RESERVATION="1")
        self.rate, self.period = rate, period
        # Real-time scheduling where the system grants it; without it the server still runs.
        self.process = self._start(True)
        time.sleep(0.5)
        if self.process.poll() is not None:
            print("jackd cannot run in real time here; starting it without")
            self.process = self._start(False)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("jackd stopped at once")
            if "system:playback_1" in self.ports():
                return
            time.sleep(0.2)
        self.stop()
        raise RuntimeError("jackd did not come up")

    def _start(self, realtime):
        mode = ["--realtime", "-P", "70"] if realtime else ["--no-realtime"]
        return subprocess.Popen(["jackd"] + mode + ["-n", self.name, "-d", "dummy", "-r", str(self.rate), "-p", str(self.period)],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def ports(self, flags=()):
        run = subprocess.run(["jack_lsp"] + list(flags), env=self.env, capture_output=True, text=True)
        return run.stdout

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Tone:
    """A JACK client named `name` with one output port "out" playing a sine."""

    JackNoStartServer = 0x01
    JackPortIsOutput = 0x2
    PROCESS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_uint32, ctypes.c_void_p)

    def __init__(self, server, name="tone", frequency=1000.0, amplitude=0.5):
        # The server's name reaches libjack through the environment, as for the program.
        os.environ["JACK_DEFAULT_SERVER"] = server.name
        os.environ["JACK_NO_AUDIO_RESERVATION"] = "1"
        path = ctypes.util.find_library("jack") or "libjack.so.0"
        jack = self.jack = ctypes.CDLL(path)
        jack.jack_client_open.restype = ctypes.c_void_p
        jack.jack_client_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
        jack.jack_port_register.restype = ctypes.c_void_p
        jack.jack_port_register.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_ulong]
        jack.jack_port_get_buffer.restype = ctypes.c_void_p
        jack.jack_port_get_buffer.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        jack.jack_set_process_callback.argtypes = [ctypes.c_void_p, self.PROCESS, ctypes.c_void_p]
        jack.jack_get_sample_rate.argtypes = [ctypes.c_void_p]
        jack.jack_activate.argtypes = [ctypes.c_void_p]
        jack.jack_deactivate.argtypes = [ctypes.c_void_p]
        jack.jack_client_close.argtypes = [ctypes.c_void_p]
        status = ctypes.c_int(0)
        self.client = jack.jack_client_open(name.encode(), self.JackNoStartServer, ctypes.byref(status))
        if not self.client:
            raise RuntimeError("the tone client cannot reach the JACK server (status %d)" % status.value)
        self.port = jack.jack_port_register(self.client, b"out", b"32 bit float mono audio", self.JackPortIsOutput, 0)
        self.rate = jack.jack_get_sample_rate(self.client)
        self.frequency, self.amplitude = frequency, amplitude
        # One second of the sine: a whole number of cycles when the frequency is a whole number.
        table = [amplitude * math.sin(2.0 * math.pi * frequency * k / self.rate) for k in range(self.rate)]
        self.table = (ctypes.c_float * (2 * self.rate))(*(table + table))
        self.frame = 0
        self.callback = self.PROCESS(self._process)      # kept alive while the client runs
        jack.jack_set_process_callback(self.client, self.callback, None)
        jack.jack_activate(self.client)

    def _process(self, frames, _arg):
        out = self.jack.jack_port_get_buffer(self.port, frames)
        start = self.frame % self.rate
        ctypes.memmove(out, ctypes.byref(self.table, start * 4), frames * 4)
        self.frame += frames
        return 0

    def close(self):
        if self.client:
            self.jack.jack_deactivate(self.client)
            self.jack.jack_client_close(self.client)
            self.client = None
