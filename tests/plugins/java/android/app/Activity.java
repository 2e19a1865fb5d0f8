package android.app;

// Stands in for the platform's activity object handed to the life-cycle listener.
public class Activity {
    @Override public String toString() { return "main"; }
}
