@ECHO OFF
REM Outer loop of the menu shell on DOS. TARVO.EXE ends with 0 when
REM HMTMP.BAT holds commands to run and with 1 when the user leaves.
:START
TARVO.EXE
IF ERRORLEVEL 1 GOTO ENDE
CALL HMTMP.BAT
GOTO START
:ENDE
