<html>
<head>
<meta name="description" content='CM600'>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>Gateway CM600</title>
<link rel="stylesheet" href="form.css">
<script type="text/javascript">
function InitTagValue()
{
    //var tagValueList = "591000000|Locked|OK|Operational|OK|Operational|&nbsp;|&nbsp;|Enabled|BPI+|Tue Dec 15 19:30:00 2020|591000000|0|0|";
    var tagValueList = '603000000|Locked|OK|Operational|OK|Operational|&nbsp;|&nbsp;|Enabled|BPI+|Tue Dec 15 19:44:00 2026|603000000|0|0|39 days 15:47:33|';
    return tagValueList.split("|");
}
function InitDsTableTagValue()
{
/*
  Channel (text) | Lock Status (text) | Modulation (text) | Channel ID (text) | Frequency (text) | Power (text) | SNR (text) | Correctables (text) | Uncorrectables (text)
*/
/*
    var tagValueList = "2" +
        "|1|Locked|Unknown|0|700000000|-50.0|0.0|7|0" +
        "|2|Not Locked|Unknown|0|0|0.0|0.0|0|0";
*/
    var tagValueList = '3|1|Locked|QAM256|1|555000000 Hz|1.0|35.0|1|1|2|Locked|QAM256|2|561000000 Hz|1.0|35.0|1|1|3|Locked|QAM256|3|567000000 Hz|1.0|35.0|1|1|';

    return tagValueList.split("|");
}
function InitUsTableTagValue()
{
/*
  Channel (text) | Lock Status (text) | US Channel Type (text) | Channel ID (text) | Symbol Rate (text) | Frequency (text) | Power (text)
*/
    var tagValueList = '1|1|Locked|ATDMA|1|5120 Ksym/sec|16400000 Hz|40.0 dBmV|';
    return tagValueList.split("|");
}
</script>
</head>
<!-- <body onload="InitTagValue();InitDsTableTagValue();InitUsTableTagValue();"> -->
<body>
<form name="DocsisStatus" method="post">
<input type="hidden" name="RetailSessionId" value="8f14e45fceea167a">
<table width="100%" border="0">
<tr><td><b><tabindex=-1>Startup Procedure</tabindex=-1></b></td></tr>
<tr><td>
	<table border="1" class="TableStyle">
		<tr><td><span class="thead">Procedure</span></td><td><span class="thead">Status</span></td><td><span class="thead">Comment</span></td></tr>
		<tr><td>Acquire Downstream Channel</td><td id="AcquireDsChanelStatus">
573000000 Hz
</td><td id="AcquireDsChanelComment">
Locked
</td></tr>
	</table>
</td></tr>
<tr><td><b><tabindex=-1>Downstream Bonded Channels</tabindex=-1></b></td></tr>
<tr><td>
			<table border="1" cellpadding="0" cellspacing="0" id="dsTable" class="TableStyle">
				<tr><td><span class="thead">Channel</span></td><td><span class="thead">Lock Status</span></td><td><span class="thead">Modulation</span></td><td><span class="thead">Channel ID</span></td><td><span class="thead">Frequency</span></td><td><span class="thead">Power</span></td><td><span class="thead">SNR</span></td><td><span class="thead">Correctables</span></td><td><span class="thead">Uncorrectables</span></td></tr>
				<tr><td>1</td><td>Locked</td><td>QAM256</td><td>17</td><td>573000000 Hz</td><td> 6.6 dBmV</td><td>40.9 dB</td><td>4294967299</td><td>2</td></tr>
				<tr><td>2</td><td>Locked</td><td>QAM256</td><td>18</td><td>579000000 Hz</td><td> 6.2 dBmV</td><td>40.5 dB</td><td>0</td><td>0</td></tr>
				<tr><td>3</td><td>Locked</td><td>QAM256</td><td>19</td><td>585000000 Hz</td><td> -0.3 dBmV</td><td>39.7 dB</td><td>88</td><td>9</td></tr>
				<tr><td>4</td><td>Not Locked</td><td>Unknown</td><td>0</td><td>0 Hz</td><td> 0.0 dBmV</td><td>0.0 dB</td><td>0</td><td>0</td></tr>
			</table>
</td></tr>
<tr><td><b><tabindex=-1>Upstream Bonded Channels</tabindex=-1></b></td></tr>
<tr><td>
			<table border="1" cellpadding="0" cellspacing="0" id="usTable" class="TableStyle">
				<tr><td><span class="thead">Channel</span></td><td><span class="thead">Lock Status</span></td><td><span class="thead">US Channel Type</span></td><td><span class="thead">Channel ID</span></td><td><span class="thead">Symbol Rate</span></td><td><span class="thead">Frequency</span></td><td><span class="thead">Power</span></td></tr>
				<tr><td>1</td><td>Locked</td><td>ATDMA</td><td>1</td><td>5120 Ksym/sec</td><td>40400000 Hz</td><td>42.5 dBmV</td></tr>
				<tr><td>2</td><td>Locked</td><td>ATDMA</td><td>2</td><td>2560 Ksym/sec</td><td>33600000 Hz</td><td>43.0 dBmV</td></tr>
				<tr><td>3</td><td>Not Locked</td><td>Unknown</td><td>0</td><td>0 Ksym/sec</td><td>0 Hz</td><td> 0.0 dBmV</td></tr>
			</table>
</td></tr>
<tr><td>
	<table>
	<tr><td><b>Current System Time:</b></td><td id="CurrentSystemTime">Tue Dec 15 19:45:00 2026</td></tr>
	<tr><td><b>System Up Time:</b></td><td id="SystemUpTime">1308:19:22</td></tr>
	</table>
</td></tr>
</table>
</form>
</body>
</html>
