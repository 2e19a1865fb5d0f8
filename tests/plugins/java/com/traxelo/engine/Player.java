package com.traxelo.engine;

// Stands in for the platform player class that holds the current activity.
public final class Player {
    public static android.app.Activity currentActivity = new android.app.Activity();
}
