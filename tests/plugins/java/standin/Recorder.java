package standin;

import com.traxelo.engine.EngineMessages;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

// What the stand-in plug-in classes were called with: one line per call, "method(Type value, …)",
// in call order. A method named with failIn throws; answers are queued per method.
public final class Recorder {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, Deque<String>> answers = new HashMap<>();
    private static String failing = "";

    private Recorder() {}

    public static synchronized void record(String method, Object... args) {
        StringBuilder b = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) b.append(", ");
            Object a = args[i];
            if (a instanceof String) b.append("String ").append(a);
            else if (a instanceof Integer) b.append("int ").append(a);
            else if (a instanceof Boolean) b.append("boolean ").append(a);
            else if (a instanceof Map) b.append("HashMap ").append(new TreeMap<Object, Object>((Map<?, ?>) a));
            else if (a == null) b.append("null");
            else b.append(a.getClass().getSimpleName()).append(' ').append(a);
        }
        calls.add(b.append(')').toString());
        if (method.equals(failing)) throw new IllegalStateException("stand-in fails in " + method);
    }

    // Every call since the last take, one per line, and forgets them.
    public static synchronized String take() {
        String s = String.join("\n", calls);
        calls.clear();
        return s;
    }

    public static synchronized int count() { return calls.size(); }

    public static synchronized void failIn(String method) { failing = method; }

    public static synchronized void answer(String method, String value) {
        answers.computeIfAbsent(method, k -> new ArrayDeque<>()).add(value);
    }

    public static synchronized void clearAnswers() { answers.clear(); }

    private static synchronized String next(String method) {
        Deque<String> q = answers.get(method);
        return q == null || q.isEmpty() ? null : q.poll();
    }

    public static boolean bool(String method) {
        String v = next(method);
        return v != null && Boolean.parseBoolean(v);
    }

    public static int integer(String method) {
        String v = next(method);
        return v == null ? 0 : Integer.parseInt(v);
    }

    public static int codePoints(String s) { return s.codePointCount(0, s.length()); }

    // Sends an engine message from a new Java thread, as a plug-in's callback does, and waits for
    // that thread to end.
    public static void sendFromThread(String object, String method, String argument) throws InterruptedException {
        Thread t = new Thread(() -> EngineMessages.send(object, method, argument), "plug-in callback");
        t.start();
        t.join();
    }
}
