
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta http-equiv="Pragma" content="no-cache">
<title>Acme Cable Modem : Status -> Connection</title>
<link rel="stylesheet" type="text/css" href="moto.css">
<script type="text/javascript" src="moto.js"></script>
</head>
<body class="moto-body">
<!-- Connection status: every section is a layout table of a title row and a content row -->
<div id="moto-content">
<table class="moto-table-outer" cellspacing='0' cellpadding='0' style="display:none">
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr>
  <td class='moto-param-title'>&nbsp;&nbsp;&nbsp;eRouter</td>
  <td class='moto-param-image'><img src="help.gif" alt=""></td>
  <td class='moto-param-help'><a class="moto-tip" href="#"><span>eRouter:<br>The router of the gateway, off on this model.</span></a></td>
  </tr>
  </table>
</td></tr>
<tr><td colspan=4>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr>
  <td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Startup Sequence</td>
  <td class='moto-param-image'><img src="help.gif" alt=""></td>
  <td class='moto-param-help'><a class="moto-tip" href="#"><span>Startup Sequence:<br>The steps the cable modem goes through to come online.</span></a></td>
  </tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
  <tr align='center'>
  <td class='moto-param-header-s'>Startup Step</td>
  <td class='moto-param-header-s'>Status</td>
  <td class='moto-param-header-s'>Comment</td>
  </tr>
<tr align='center'><td class='moto-param-name'>Acquire Downstream Channel</td><td class='moto-param-value'>591000000 Hz</td><td class='moto-param-value'>Locked</td></tr>
<tr align='center'><td class='moto-param-name'>Upstream Connection</td><td class='moto-param-value'>OK</td><td class='moto-param-value'>Operational</td></tr>
<tr align='center'><td class='moto-param-name'>Boot State</td><td class='moto-param-value'>OK</td><td class='moto-param-value'>Operational</td></tr>
<tr align='center'><td class='moto-param-name'>Configuration File</td><td class='moto-param-value'>OK</td><td class='moto-param-value'>a1b2c3d4e5f6.cm</td></tr>
<tr align='center'><td class='moto-param-name'>Security</td><td class='moto-param-value'>Enabled</td><td class='moto-param-value'>BPI+</td></tr>
  </table>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr>
  <td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Connection Status</td>
  <td class='moto-param-image'><img src="help.gif" alt=""></td>
  <td class='moto-param-help'><a class="moto-tip" href="#"><span>Connection Status:<br>How long the modem has been up, and whether it may pass traffic.</span></a></td>
  </tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-name'>System Up Time</td><td class='moto-param-value'>12 days 03h:04m:05s</td><td>&nbsp;</td><td class='moto-param-help'><span>The time since the modem last started.</span></td></tr>
<tr><td class='moto-param-name'>Network Access</td><td class='moto-param-value'>Allowed</td><td>&nbsp;</td><td class='moto-param-help'><script type="text/javascript">
var accessText = "Allowed: your provider lets this modem pass traffic.";
document.writeln('<table class="moto-help-text"><tr><td>' + accessText + '</td></tr></table>');
</script></td></tr>
  </table>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr>
  <td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Downstream Bonded Channels</td>
  <td class='moto-param-image'><img src="help.gif" alt=""></td>
  <td class='moto-param-help'><a class="moto-tip" href="#"><span>Downstream Bonded Channels:<br>The channels the modem receives on, bonded into one connection.</span></a></td>
  </tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
  <tr align='center'>
  <td class='moto-param-header-s'>&nbsp;&nbsp;&nbsp;Channel</td>
  <td class='moto-param-header-s'>Lock Status</td>
  <td class='moto-param-header-s'>Modulation</td>
  <td class='moto-param-header-s'>Channel ID</td>
  <td class='moto-param-header-s'>Freq. (MHz)</td>
  <td class='moto-param-header-s'>Pwr (dBmV)</td>
  <td class='moto-param-header-s'>SNR (dB)</td>
  <td class='moto-param-header-s'>Corrected</td>
  <td class='moto-param-header-s'>Uncorrected</td>
  </tr>
<tr align='center'><td class='moto-content-value'>1</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>7</td><td class='moto-content-value'>591.0</td><td class='moto-content-value'> 1.2</td><td class='moto-content-value'>40.8</td><td class='moto-content-value'>12</td><td class='moto-content-value'>0</td></tr>
<tr align='center'><td class='moto-content-value'>2</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>1</td><td class='moto-content-value'>555.0</td><td class='moto-content-value'> 0.5</td><td class='moto-content-value'>41.4</td><td class='moto-content-value'>3</td><td class='moto-content-value'>0</td></tr>
<tr align='center'><td class='moto-content-value'>3</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>2</td><td class='moto-content-value'>561.0</td><td class='moto-content-value'>-4.3</td><td class='moto-content-value'>38.9</td><td class='moto-content-value'>145</td><td class='moto-content-value'>7</td></tr>
<tr align='center'><td class='moto-content-value'>4</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>3</td><td class='moto-content-value'>567.0</td><td class='moto-content-value'> 0.0</td><td class='moto-content-value'>40.1</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td></tr>
<tr align='center'><td class='moto-content-value'>5</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>4</td><td class='moto-content-value'>573.0</td><td class='moto-content-value'>-0.8</td><td class='moto-content-value'>40.3</td><td class='moto-content-value'>21</td><td class='moto-content-value'>2</td></tr>
<tr align='center'><td class='moto-content-value'>6</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>5</td><td class='moto-content-value'>579.0</td><td class='moto-content-value'> 2.1</td><td class='moto-content-value'>41.0</td><td class='moto-content-value'>9</td><td class='moto-content-value'>1</td></tr>
<tr align='center'><td class='moto-content-value'>7</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>6</td><td class='moto-content-value'>585.0</td><td class='moto-content-value'> 1.9</td><td class='moto-content-value'>40.9</td><td class='moto-content-value'>301</td><td class='moto-content-value'>5</td></tr>
<tr align='center'><td class='moto-content-value'>8</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>QAM256</td><td class='moto-content-value'>8</td><td class='moto-content-value'>597.0</td><td class='moto-content-value'> 0.7</td><td class='moto-content-value'>40.6</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td></tr>

<tr align='center'><td class='moto-content-value'>Total</td><td class='moto-content-value'>&nbsp;</td><td class='moto-content-value'>&nbsp;</td><td class='moto-content-value'>&nbsp;</td><td class='moto-content-value'>&nbsp;</td><td class='moto-content-value'>&nbsp;</td><td class='moto-content-value'>&nbsp;</td><td class='moto-content-value'>491</td><td class='moto-content-value'>15</td></tr>

  </table>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr>
  <td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Upstream Bonded Channels</td>
  <td class='moto-param-image'><img src="help.gif" alt=""></td>
  <td class='moto-param-help'><a class="moto-tip" href="#"><span>Upstream Bonded Channels:<br>The channels the modem sends on, bonded into one connection.</span></a></td>
  </tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
  <tr align='center'>
  <td class='moto-param-header-s'>&nbsp;&nbsp;&nbsp;Channel</td>
  <td class='moto-param-header-s'>Lock Status</td>
  <td class='moto-param-header-s'>Channel Type</td>
  <td class='moto-param-header-s'>Channel ID</td>
  <td class='moto-param-header-s'>Symb. Rate (Ksym/sec)</td>
  <td class='moto-param-header-s'>Freq. (MHz)</td>
  <td class='moto-param-header-s'>Pwr (dBmV)</td>
  </tr>
<tr align='center'><td class='moto-content-value'>1</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>ATDMA</td><td class='moto-content-value'>1</td><td class='moto-content-value'>5120</td><td class='moto-content-value'>24.0</td><td class='moto-content-value'>36.2</td></tr>
<tr align='center'><td class='moto-content-value'>2</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>ATDMA</td><td class='moto-content-value'>2</td><td class='moto-content-value'>5120</td><td class='moto-content-value'>30.4</td><td class='moto-content-value'>37.0</td></tr>
<tr align='center'><td class='moto-content-value'>3</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>ATDMA</td><td class='moto-content-value'>3</td><td class='moto-content-value'>5120</td><td class='moto-content-value'>36.8</td><td class='moto-content-value'>37.5</td></tr>
<tr align='center'><td class='moto-content-value'>4</td><td class='moto-content-value'>Locked</td><td class='moto-content-value'>ATDMA</td><td class='moto-content-value'>4</td><td class='moto-content-value'>2560</td><td class='moto-content-value'>17.6</td><td class='moto-content-value'>35.8</td></tr>
<tr align='center'><td class='moto-content-value'>5</td><td class='moto-content-value'>Not Locked</td><td class='moto-content-value'>Unknown</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'> 0.0</td></tr>
<tr align='center'><td class='moto-content-value'>6</td><td class='moto-content-value'>Not Locked</td><td class='moto-content-value'>Unknown</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'> 0.0</td></tr>
<tr align='center'><td class='moto-content-value'>7</td><td class='moto-content-value'>Not Locked</td><td class='moto-content-value'>Unknown</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'> 0.0</td></tr>
<tr align='center'><td class='moto-content-value'>8</td><td class='moto-content-value'>Not Locked</td><td class='moto-content-value'>Unknown</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'>0</td><td class='moto-content-value'> 0.0</td></tr>
  </table>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr>
  <td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Downstream Frequency Setting</td>
  <td class='moto-param-image'><img src="help.gif" alt=""></td>
  <td class='moto-param-help'><a class="moto-tip" href="#"><span>Downstream Frequency Setting:<br>A frequency for the modem to try first when it starts.</span></a></td>
  </tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <form action=/goform/MotoConnection method=POST name="MotoConnection">
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-name'>Frequency (Hz)</td><td class='moto-param-value'><input type="text" name="MotoConnDsFreq" size="12" maxlength="10" value="591000000"></td></tr>
  </table>
  </form>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0' style="display:none">
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr><td class='moto-param-title'>&nbsp;&nbsp;&nbsp;WAN</td></tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-name'>IP Address</td><td class='moto-param-value'>&nbsp;</td></tr>
  </table>
</td></tr>
</table>
<table class="moto-table-outer" cellspacing='0' cellpadding='0' style="display:none">
<tr><td>
  <table class="moto-table-title" cellspacing='0' cellpadding='0'>
  <tr><td class='moto-param-title'>&nbsp;&nbsp;&nbsp;DNS</td></tr>
  </table>
</td></tr>
<tr><td colspan=4>
  <table class="moto-table-content" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-name'>DNS Server</td><td class='moto-param-value'>&nbsp;</td></tr>
  </table>
</td></tr>
</table>
</div>
</body>
</html>
