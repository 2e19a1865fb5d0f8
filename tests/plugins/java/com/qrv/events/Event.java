package com.qrv.events;

import standin.Recorder;

public final class Event {
    public static void setUserInfo(String userInfo) { Recorder.record("setUserInfo", userInfo); }
    public static void newScene() { Recorder.record("newScene"); }
    public static void resumeScene() { Recorder.record("resumeScene"); }
    public static void pauseScene() { Recorder.record("pauseScene"); }
    public static void applicationInactive() { Recorder.record("applicationInactive"); }
    public static boolean addAdListener(String gameObjectName, String bannerType) { Recorder.record("addAdListener", gameObjectName, bannerType); return Recorder.bool("addAdListener"); }
    public static boolean removeAdListener(String gameObjectName, String bannerType) { Recorder.record("removeAdListener", gameObjectName, bannerType); return Recorder.bool("removeAdListener"); }
    public static boolean setInterstitialListener(String gameObjectName) { Recorder.record("setInterstitialListener", gameObjectName); return Recorder.bool("setInterstitialListener"); }
    public static void removeInterstitialListener() { Recorder.record("removeInterstitialListener"); }
    public static boolean isInterstitialLoaded() { Recorder.record("isInterstitialLoaded"); return Recorder.bool("isInterstitialLoaded"); }
    public static boolean isVideoLoaded() { Recorder.record("isVideoLoaded"); return Recorder.bool("isVideoLoaded"); }
    public static void showInterstitial() { Recorder.record("showInterstitial"); }
    public static void showMandatoryInterstitial() { Recorder.record("showMandatoryInterstitial"); }
    public static void showInterstitialOnExit() { Recorder.record("showInterstitialOnExit"); }
    public static void showRewardedVideo() { Recorder.record("showRewardedVideo"); }
    public static boolean isRewardedVideoReady() { Recorder.record("isRewardedVideoReady"); return Recorder.bool("isRewardedVideoReady"); }
    public static int getBannerWidth() { Recorder.record("getBannerWidth"); return Recorder.integer("getBannerWidth"); }
    public static int getBannerHeight() { Recorder.record("getBannerHeight"); return Recorder.integer("getBannerHeight"); }
}
