<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />
<title>Status</title>
<link rel="stylesheet" type="text/css" href="/css/main.css" />
<script type="text/javascript">
var menuItems = [ ["STATUS", "RgConnect.asp"], ["PRODUCT INFORMATION", "RgSwInfo.asp"], ["EVENT LOG", "RgEventLog.asp"] ];
</script>
</head>
<body>
<div id="header"><span id="thisModelNumberIs">SB6183</span></div>
<div id="content">
<form action=/goform/RgConnect method=post name="RgConnect">
<!--
<table class="simpleTable">
<tr><th colspan=3>Startup Procedure</th></tr>
<tr><td>Procedure</td><td>Status</td><td>Comment</td></tr>
<tr><td>Acquire Downstream Channel</td><td></td><td></td></tr>
<tr><td>Connectivity State</td><td></td><td></td></tr>
</table>
-->
<table class="simpleTable">
<tr><th colspan=3>Startup Procedure
</th></tr>
<tr><td><strong>Procedure</strong></td><td><strong>Status</strong></td><td><strong>Comment</strong></td></tr>
<tr><td>Acquire Downstream Channel</td><td>&nbsp;
</td><td>Locked
</td></tr>
<tr><td>Connectivity State</td><td>OK
</td><td>Operational
</td></tr>
<tr><td>Boot State</td><td>OK
</td><td>Operational
</td></tr>
<tr><td>Configuration File</td><td>OK
</td><td>&nbsp;
</td></tr>
<tr><td>Security</td><td>Enabled
</td><td>BPI+
</td></tr>
<tr><td>DOCSIS Network Access Enabled</td><td>Allowed
</td><td>&nbsp;
</td></tr>
</table>
<br />
<table class="simpleTable">
<tr><th colspan="9"><strong>Downstream Bonded Channels</strong></th></tr>
<tr><td ><strong>Channel</strong></td><td ><strong>Lock Status</strong></td><td ><strong>Modulation</strong></td><td ><strong>Channel ID</strong></td><td ><strong>Frequency</strong></td><td ><strong>Power</strong></td><td ><strong>SNR</strong></td><td ><strong>Corrected</strong></td><td ><strong>Uncorrectables</strong></td></tr>
<tr><td>1</td><td>Locked
</td><td>QAM256</td><td>7</td><td>591000000 Hz
</td><td> 1.2 dBmV</td><td>40.1 dB</td><td>12</td><td>0</td></tr>
<tr><td>2</td><td>Locked
</td><td>QAM256</td><td>8</td><td>597000000 Hz
</td><td> 0.0 dBmV</td><td>39.8 dB</td><td>5000000000</td><td>3</td></tr>
<tr><td>3</td><td>Locked
</td><td>QAM256</td><td>5</td><td>579000000 Hz
</td><td>-2.5 dBmV</td><td>38.6 dB</td><td>4294967295</td><td>4294967295</td></tr>
<tr><td>4</td><td>Not Locked
</td><td>----</td><td>9</td><td>603000000 Hz
</td><td>----</td><td>----</td><td>----</td><td>----</td></tr>


</table>
<br />
<table class="simpleTable">
<tr><th colspan="7" ><strong>Upstream Bonded Channels</strong></th></tr>
<tr><td ><strong>Channel</strong></td><td ><strong>Lock Status</strong></td><td ><strong>US Channel Type</strong></td><td ><strong>Channel ID</strong></td><td ><strong>Symbol Rate</strong></td><td ><strong>Frequency</strong></td><td ><strong>Power</strong></td></tr>
<tr><td>1</td><td>Locked
</td><td>ATDMA</td><td>3</td><td>5120 Ksym/sec</td><td>30400000 Hz
</td><td>48.3 dBmV</td></tr>
<tr><td>2</td><td>Locked
</td><td>ATDMA</td><td>4</td><td>5120 Ksym/sec</td><td>36800000 Hz
</td><td>47.8 dBmV</td></tr>

</table>
</form>
<p id="systime"><strong>Current System Time:</strong> Tue Dec 15 19:40:01 2026</p>
</div>
</body>
</html>
