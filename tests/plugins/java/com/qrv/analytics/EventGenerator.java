package com.qrv.analytics;

import standin.Recorder;

public final class EventGenerator {
    public static void generateStartSceneEvent(int sceneID, String sceneName) { Recorder.record("generateStartSceneEvent", sceneID, sceneName); }
    public static void generateButtonClickEvent(String buttonName) { Recorder.record("generateButtonClickEvent", buttonName); }
    public static void generateGameOverEvent(String mode) { Recorder.record("generateGameOverEvent", mode); }
    public static void generateLootAppendEvent(String name, int volume) { Recorder.record("generateLootAppendEvent", name, volume); }
    public static void generateLootConsumeEvent(String name, String target, int volume) { Recorder.record("generateLootConsumeEvent", name, target, volume); }
    public static void generateStartLevelEvent(String name, String mode) { Recorder.record("generateStartLevelEvent", name, mode); }
    public static void generateWinLevelEvent(String name, String mode) { Recorder.record("generateWinLevelEvent", name, mode); }
    public static void generateLevelLoseEvent(String name, String mode) { Recorder.record("generateLevelLoseEvent", name, mode); }
    public static void generateInAppShopButtonClickEvent() { Recorder.record("generateInAppShopButtonClickEvent"); }
    public static void generateInAppItemButtonClickEvent(String name, String inappItemID) { Recorder.record("generateInAppItemButtonClickEvent", name, inappItemID); }
    public static void generateInAppPurchaseCompletedEvent(String inappItemID) { Recorder.record("generateInAppPurchaseCompletedEvent", inappItemID); }
    public static void generateInAppPurchaseFailedEvent(String inappItemID) { Recorder.record("generateInAppPurchaseFailedEvent", inappItemID); }
    public static void generateInAppPurchaseCanceledEvent(String inappItemID) { Recorder.record("generateInAppPurchaseCanceledEvent", inappItemID); }
    public static void generateInAppPurchaseRefundedEvent(String inappItemID) { Recorder.record("generateInAppPurchaseRefundedEvent", inappItemID); }
    public static void generateInAppPurchaseRestoredEvent(boolean result) { Recorder.record("generateInAppPurchaseRestoredEvent", result); }
    public static void generateLogEvent(String name) { Recorder.record("generateLogEvent", name); }
    public static void generateLogEvent(String name, java.util.HashMap<String, String> data) { Recorder.record("generateLogEvent", name, data); }
    public static void generateLogTimedEvent(String name) { Recorder.record("generateLogTimedEvent", name); }
    public static void generateLogTimedEvent(String name, java.util.HashMap<String, String> data) { Recorder.record("generateLogTimedEvent", name, data); }
    public static void generateEndTimedEvent(String name) { Recorder.record("generateEndTimedEvent", name); }
}
