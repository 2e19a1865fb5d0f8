package com.traxelo.engine;

// Java code of the platform (plug-ins) sends engine messages to scene objects by name with this
// class. Any Java thread may call it: the native side copies the texts and delivers the message
// on the engine's main thread, where the object is looked up (an object that is gone gets
// nothing).
public final class EngineMessages {
    private EngineMessages() {}

    public static native void send(String objectName, String method, String argument);
}
