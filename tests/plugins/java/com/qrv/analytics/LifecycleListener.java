package com.qrv.analytics;

import standin.Recorder;

public final class LifecycleListener {
    public static void onApplicationStart(android.app.Activity activity) { Recorder.record("onApplicationStart", activity); }
    public static void onApplicationStop() { Recorder.record("onApplicationStop"); }
}
