@echo off
rem Runs modemprobe.exe, beside this file, pointed at the modem. MRTG calls
rem this file (see modemprobe-mrtg.cfg): settings made here reach the probe
rem at once, whatever account MRTG runs as, with no reboot.
rem "echo off" stays first: MRTG reads this file's output as the report.
setlocal
rem The modem's address: host or host:port (port 1 to 65535).
set MODEMPROBE_MODEM=192.168.100.1
rem Optional: name the modem's model or family to skip detection (e.g. sb8200).
rem set MODEMPROBE_MODEL=sb8200
rem Optional, for a modem that asks for a login (the user defaults to admin):
rem set MODEMPROBE_USER=admin
rem set MODEMPROBE_PASSWORD_FILE=C:\ProgramData\modemprobe\password.txt
"%~dp0modemprobe.exe" %*
