// Status pages as the modem writes them: HTML tables, one cell per line, a
// header cell before each row's numbers. Lines end in LF here; the tests
// change line ends and encoding as they need.
#pragma once

// TX cells 40.5, 41.0, 43.0 and 41.5 average to 41.5.
constexpr char kUpstreamPage[] = R"(<html>
<head>
<title>Upstream Status</title>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
</head>
<body>
<div class="content">
<table class="std">
<tr>
<th colspan="5">Upstream</th>
</tr>
<tr>
<td>Channel ID</td>
<td>1</td>
<td>2</td>
<td>3</td>
<td>4</td>
</tr>
<tr>
<td>Frequency (Hz)</td>
<td>25800000</td>
<td>32600000</td>
<td>39400000</td>
<td>46200000</td>
</tr>
<tr>
<td>Power Level (dBmV)</td>
<td>40.5</td>
<td>41.0</td>
<td>43.0</td>
<td>41.5</td>
</tr>
<tr>
<td>Modulation</td>
<td>ATDMA</td>
<td>ATDMA</td>
<td>ATDMA</td>
<td>ATDMA</td>
</tr>
<tr>
<td>T1 Timeouts</td>
<td>12.0</td>
<td>10.0</td>
<td>0.0</td>
<td>0.0</td>
</tr>
<tr>
<td>T3 Timeouts</td>
<td>2.0</td>
<td>1.0</td>
<td>0.0</td>
<td>0.0</td>
</tr>
</table>
</div>
</body>
</html>
)";
constexpr double kUpstreamTx = 41.5;

// Eight RX cells average to 3.25 dBmV, eight MER cells to 38.125 dB.
constexpr char kDownstreamPage[] = R"(<html>
<head>
<title>Downstream Status</title>
</head>
<body>
<div class="content">
<table class="std">
<tr>
<th colspan="9">Downstream</th>
</tr>
<tr>
<td>Frequency (Hz)</td>
<td>331000000</td>
<td>339000000</td>
<td>347000000</td>
<td>355000000</td>
<td>363000000</td>
<td>371000000</td>
<td>379000000</td>
<td>387000000</td>
</tr>
<tr>
<td>Lock Status (QAM Lock/FEC Sync/MPEG Lock)</td>
<td>Locked</td>
<td>Locked</td>
<td>Locked</td>
<td>Locked</td>
<td>Locked</td>
<td>Locked</td>
<td>Locked</td>
<td>Locked</td>
</tr>
<tr>
<td>Channel ID</td>
<td>9</td>
<td>10</td>
<td>11</td>
<td>12</td>
<td>13</td>
<td>14</td>
<td>15</td>
<td>16</td>
</tr>
<tr>
<td>Modulation</td>
<td>256QAM</td>
<td>256QAM</td>
<td>256QAM</td>
<td>256QAM</td>
<td>256QAM</td>
<td>256QAM</td>
<td>256QAM</td>
<td>256QAM</td>
</tr>
<tr>
<td>Symbol Rate (Msym/sec)</td>
<td>6.952000</td>
<td>6.952000</td>
<td>6.952000</td>
<td>6.952000</td>
<td>6.952000</td>
<td>6.952000</td>
<td>6.952000</td>
<td>6.952000</td>
</tr>
<tr>
<td>Interleave Depth</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
<td>I=12<br>J=17</td>
</tr>
<tr>
<td>Power Level (dBmV)</td>
<td>3.25</td>
<td>2.75</td>
<td>3.5</td>
<td>4.0</td>
<td>3.75</td>
<td>2.5</td>
<td>3.0</td>
<td>3.25</td>
</tr>
<tr>
<td>RxMER (dB)</td>
<td>38.5</td>
<td>38.25</td>
<td>37.75</td>
<td>38.0</td>
<td>38.5</td>
<td>38.25</td>
<td>37.75</td>
<td>38.0</td>
</tr>
<tr>
<td>Pre RS Errors</td>
<td>1024.0</td>
<td>986.0</td>
<td>1001.0</td>
<td>12.0</td>
<td>0.0</td>
<td>0.0</td>
<td>3.0</td>
<td>7.0</td>
</tr>
<tr>
<td>Post RS Errors</td>
<td>11.0</td>
<td>0.0</td>
<td>0.0</td>
<td>0.0</td>
<td>0.0</td>
<td>0.0</td>
<td>0.0</td>
<td>0.0</td>
</tr>
</table>
</div>
</body>
</html>
)";
constexpr double kDownstreamRx = 3.25;
constexpr double kDownstreamMer = 38.125;
