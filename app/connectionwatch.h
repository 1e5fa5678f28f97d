#pragma once
class OperatorInterface;
class TDM;

// The main window's clock timer looks after the database connection through this: every few ticks the
// server session is probed and a lost one opened again (TDM::checkConnection), and each time the
// connection was opened again, by the timer or by an action, the operator is told once. Nothing is
// probed or shown while an operation handles its events; the next tick after it does.
class DatabaseConnectionWatch
{
public:
    static constexpr int TicksBetweenProbes = 10;
    void tick(TDM &dm, OperatorInterface &op);

private:
    int m_ticks = 0;
    int m_told = 0; // reconnections the operator was told of
};
